#!/usr/bin/python3
# Reads one process's widgets over AT-SPI, as a screen reader would, and
# answers the test on stdout. One request a line on stdin:
#   windows   one line per top-level window: role, name, x, y, w, h
#   controls  one line per child of the first top-level window:
#             role, name, text, value, minimum, maximum, focused, x, y, w, h
#   focus     the focused widget anywhere in the process: the same fields
# Each answer ends with a line holding a single ".". Fields are tab-separated.
import sys

import pyatspi

pid = int(sys.argv[1])


def clean(s):
    return (s or "").replace("\t", " ").replace("\r", "\\r").replace("\n", "\\n")


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def extents(acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return [e.x, e.y, e.width, e.height]
    except Exception:
        return [-1, -1, -1, -1]


def fields(acc):
    text = ""
    try:
        text = acc.queryText().getText(0, -1)
    except Exception:
        pass
    value = minimum = maximum = ""
    try:
        v = acc.queryValue()
        value, minimum, maximum = v.currentValue, v.minimumValue, v.maximumValue
    except Exception:
        pass
    focused = 1 if acc.getState().contains(pyatspi.STATE_FOCUSED) else 0
    return [acc.getRoleName(), clean(acc.name), clean(text), value, minimum, maximum, focused] + extents(acc)


# Views hold one node per file or cell; the focus is never needed inside them.
PRUNED = {"list", "table", "tree", "tree table", "list box"}


def find_focused(acc, depth=0):
    if acc is None or depth > 30:
        return None
    state = acc.getState()
    if state.contains(pyatspi.STATE_FOCUSED):
        return acc
    if not state.contains(pyatspi.STATE_SHOWING) and depth > 0:
        return None
    if acc.getRoleName() in PRUNED:
        return None
    for i in range(acc.childCount):
        found = find_focused(acc.getChildAtIndex(i), depth + 1)
        if found is not None:
            return found
    return None


def answer(request):
    app = application()
    if app is None:
        return []
    app.clear_cache()
    tops = [app.getChildAtIndex(i) for i in range(app.childCount)]
    tops = [t for t in tops if t is not None]
    if request == "windows":
        return [[t.getRoleName(), clean(t.name)] + extents(t) for t in tops]
    if request == "controls":
        if not tops:
            return []
        main = tops[0]
        return [fields(main.getChildAtIndex(i)) for i in range(main.childCount)]
    if request == "focus":
        for t in tops:
            found = find_focused(t)
            if found is not None:
                return [fields(found)]
        return []
    return []


for line in sys.stdin:
    try:
        rows = answer(line.strip())
    except Exception as error:  # a widget may vanish while it is read: answer nothing
        sys.stderr.write("probe: %s\n" % error)
        rows = []
    for row in rows:
        sys.stdout.write("\t".join(str(f) for f in row) + "\n")
    sys.stdout.write(".\n")
    sys.stdout.flush()
