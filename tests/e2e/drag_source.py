#!/usr/bin/python3
# A small window that drags the files named on its command line, speaking the
# X drag-and-drop protocol (XDND 5) itself, as a file manager does: a press on
# it grabs the pointer and starts the drag; motion finds the XdndAware window
# under the pointer and tells it where the drag is; the release drops, and the
# target asks for the file list through the XdndSelection. Prints "ready",
# "dragging" and at the end "drag finished: accepted" or "...: refused".
import os
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display
from Xlib.protocol import event

paths = sys.argv[1:]
uri_list = "".join("file://" + urllib.parse.quote(os.path.abspath(p)) + "\r\n" for p in paths).encode()

d = display.Display()
screen = d.screen()
root = screen.root
atom = lambda name: d.intern_atom(name)
XdndAware, XdndSelection = atom("XdndAware"), atom("XdndSelection")
XdndEnter, XdndPosition, XdndStatus = atom("XdndEnter"), atom("XdndPosition"), atom("XdndStatus")
XdndLeave, XdndDrop, XdndFinished = atom("XdndLeave"), atom("XdndDrop"), atom("XdndFinished")
XdndActionCopy, UriList, Targets = atom("XdndActionCopy"), atom("text/uri-list"), atom("TARGETS")

win = root.create_window(40, 40, 120, 80, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                         background_pixel=screen.white_pixel,
                         event_mask=X.ButtonPressMask | X.ButtonReleaseMask | X.PointerMotionMask)
win.set_wm_name("drag source")
win.change_property(atom("_NET_WM_PID"), Xatom.CARDINAL, 32, [os.getpid()])
win.map()
d.sync()
print("ready", flush=True)


def send(target, kind, data):
    data = (data + [0] * 5)[:5]
    message = event.ClientMessage(window=target, client_type=kind, data=(32, data))
    target.send_event(message, event_mask=0)
    d.flush()


def aware_window_at(x, y):
    # From the root down through the windows under the pointer to the first
    # that says it takes drops; a window manager's frame sits above the client.
    w = root
    while True:
        reply = w.translate_coords(root, x, y)
        child = reply.child
        if not child or child == X.NONE:
            return None
        if child.id != win.id:
            prop = child.get_full_property(XdndAware, Xatom.ATOM)
            if prop is not None and prop.value and prop.value[0] >= 3:
                return child
        w = child


def answer_selection(e):
    prop = e.property if e.property != X.NONE else e.target
    if e.target == UriList:
        e.requestor.change_property(prop, UriList, 8, uri_list)
    elif e.target == Targets:
        e.requestor.change_property(prop, Xatom.ATOM, 32, [UriList])
    else:
        prop = X.NONE
    notify = event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                   target=e.target, property=prop)
    e.requestor.send_event(notify)
    d.flush()


target = None
waiting_status = False
pending = None  # the newest position not yet sent
accepted = False
drag_time = X.CurrentTime
dragging = False


def send_position(x, y, t):
    global waiting_status
    send(target, XdndPosition, [win.id, 0, (x << 16) | y, t, XdndActionCopy])
    waiting_status = True


while True:
    e = d.next_event()
    if e.type == X.ButtonPress and not dragging:
        dragging = True
        drag_time = e.time
        win.grab_pointer(False, X.ButtonReleaseMask | X.PointerMotionMask, X.GrabModeAsync, X.GrabModeAsync,
                         X.NONE, X.NONE, e.time)
        win.set_selection_owner(XdndSelection, e.time)
        d.flush()
        print("dragging", flush=True)
    elif e.type == X.MotionNotify and dragging:
        under = aware_window_at(e.root_x, e.root_y)
        if (under.id if under else None) != (target.id if target else None):
            if target is not None:
                send(target, XdndLeave, [win.id])
            target, accepted, waiting_status, pending = under, False, False, None
            if target is not None:
                send(target, XdndEnter, [win.id, 5 << 24, UriList])
        if target is not None:
            if waiting_status:
                pending = (e.root_x, e.root_y, e.time)
            else:
                send_position(e.root_x, e.root_y, e.time)
    elif e.type == X.ClientMessage and e.client_type == XdndStatus:
        waiting_status = False
        accepted = bool(e.data[1][1] & 1)
        if pending is not None and target is not None:
            send_position(*pending)
            pending = None
    elif e.type == X.SelectionRequest:
        answer_selection(e)
    elif e.type == X.ButtonRelease and dragging:
        d.ungrab_pointer(e.time)
        result = "refused"
        if target is not None and accepted:
            send(target, XdndDrop, [win.id, 0, e.time])
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                if d.pending_events() == 0:
                    time.sleep(0.01)
                    continue
                f = d.next_event()
                if f.type == X.SelectionRequest:
                    answer_selection(f)
                elif f.type == X.ClientMessage and f.client_type == XdndFinished:
                    result = "accepted" if (f.data[1][1] & 1) or f.data[1][2] != X.NONE else "refused"
                    break
        elif target is not None:
            send(target, XdndLeave, [win.id])
        print("drag finished: " + result, flush=True)
        break
