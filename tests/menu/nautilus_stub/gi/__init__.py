# Stand-in of PyGObject for the Nautilus extension's test: only what the extension touches.


def require_version(_namespace, _version):
    pass
