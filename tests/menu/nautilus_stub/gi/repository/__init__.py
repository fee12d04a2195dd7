# Stand-ins of the GObject and Nautilus modules as the Nautilus extension uses them.


class _GObjectModule:
    class GObject:
        def __init__(self):
            pass


class _NautilusModule:
    class MenuProvider:
        pass

    class Menu:
        def __init__(self):
            self.items = []

        def append_item(self, item):
            self.items.append(item)

        def get_items(self):
            return list(self.items)

    class MenuItem:
        def __init__(self, name, label, tip=None, icon=None):
            self.name, self.label, self.tip, self.icon = name, label, tip, icon
            self.submenu = None
            self._handlers = []

        def set_submenu(self, menu):
            self.submenu = menu

        def connect(self, signal, callback, *args):
            self._handlers.append((signal, callback, args))

        def activate(self):
            for signal, callback, args in self._handlers:
                if signal == "activate":
                    callback(self, *args)


GObject = _GObjectModule
Nautilus = _NautilusModule
