"""Runs the generated Nautilus extension against stand-ins of the gi modules.

usage: check_nautilus_extension.py STUB_DIR EXTENSION HELPER
The environment points at a player whose lists know *.mp3 (play) and *.pls (playlist).
"""
import importlib.util
import sys

stub, extension, helper = sys.argv[1:4]
sys.path.insert(0, stub)

spec = importlib.util.spec_from_file_location("orva3_menu", extension)
module = importlib.util.module_from_spec(spec)
spec.loader.exec_module(module)
failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


class Location:
    def __init__(self, path):
        self.path = path

    def get_path(self):
        return self.path


class File:
    def __init__(self, path):
        self.location = Location(path)

    def get_location(self):
        return self.location


paths = ["/m/two  spaces.mp3", "/m/list.pls", "/m/notes.txt"]
selection = [File(p) for p in paths] + [File(None)]  # the last one is not a local file
check("helper", module.HELPER, helper)
provider = module.Orva3MenuProvider()


def submenu_of(items):
    check("top entries", len(items), 1)
    top = items[0]
    check("top label", top.label, "O.R.V.A.3 PRO")
    check("top tip", top.tip, "Player menu")
    return top.submenu.get_items()


# Nautilus 4 passes the files only, Nautilus 3 the window first.
for args in ((selection,), (object(), selection)):
    entries = submenu_of(provider.get_file_items(*args))
    check("entries", [e.name for e in entries],
          ["Orva3Menu::play", "Orva3Menu::playlist", "Orva3Menu::tags", "Orva3Menu::datacd",
           "Orva3Menu::audiocd"])
    check("labels", [e.label for e in entries],
          ['Play "now" \\ $HOME `x` 100%', "Open list", "Tags", "Data disc", "Audio disc"])
check("no local files", provider.get_file_items([File(None)]), [])

# Choosing an entry runs the helper with an argument list (never a shell string).
calls = []


class Popen:
    def __init__(self, argv, **kwargs):
        calls.append((argv, kwargs))

    def poll(self):
        return 0


entries = submenu_of(provider.get_file_items(selection))
real_popen = module.subprocess.Popen
module.subprocess.Popen = Popen
entries[0].activate()
entries[2].activate()
module.subprocess.Popen = real_popen
check("argv of play", calls[0][0], [helper, "play"] + paths)
check("argv of tags", calls[1][0], [helper, "tags"] + paths)
check("no shell", any(kwargs.get("shell") for _, kwargs in calls), False)

# A helper that cannot answer: every entry shows, the helper decides when chosen.
module.HELPER = "/nonexistent/orva3-menu"
check("entries without an answer", len(submenu_of(provider.get_file_items(selection))), 6)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
