#!/usr/bin/python3
"""A GTK 3 application on the clipboard, through GTK's own selection code.

  gtk_clipboard.py own TEXT [--html HTML] [--window] [--exit-after-ms N]
      Copies TEXT as a GTK text widget does (gtk_clipboard_set_text), or, with --html, as a
      browser built on GTK does: text/html beside GTK's text targets. Prints "owned", then
      exits when another client takes the clipboard (or after --exit-after-ms).
  gtk_clipboard.py paste
      Pastes as a GTK entry does (gtk_clipboard_wait_for_text) and writes the UTF-8 bytes of
      the text it got to standard output.

TEXT and HTML take the escapes \\n, \\r and \\t.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


# What gtk_target_list_add_text_targets adds, in its order.
GTK_TEXT_TARGETS = ["UTF8_STRING", "COMPOUND_TEXT", "TEXT", "STRING", "text/plain;charset=utf-8",
                    "text/plain"]


def unescape(text):
    return text.replace("\\n", "\n").replace("\\r", "\r").replace("\\t", "\t")


def own(args):
    text = unescape(args[0])
    html = None
    exit_after_ms = 30000
    show_window = False
    i = 1
    while i < len(args):
        if args[i] == "--html":
            html = unescape(args[i + 1])
            i += 1
        elif args[i] == "--exit-after-ms":
            exit_after_ms = int(args[i + 1])
            i += 1
        elif args[i] == "--window":
            show_window = True
        i += 1

    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    window = Gtk.Window(title="gtk clipboard owner")
    if show_window:
        window.show_all()
    if html is None:
        clipboard.set_text(text, -1)
    else:
        # Offered as GTK browsers do: the markup, then GTK's text targets, which GTK fills in
        # with its own line-end rules.
        owner = Gtk.Invisible()

        def get(_widget, selection, info, _time):
            if info == 0:
                selection.set(Gdk.Atom.intern("text/html", False), 8, html.encode())
            else:
                selection.set_text(text, -1)

        owner.connect("selection-get", get)
        owner.connect("selection-clear-event", lambda *_: Gtk.main_quit())
        for info, target in enumerate(["text/html"] + GTK_TEXT_TARGETS):
            Gtk.selection_add_target(owner, Gdk.SELECTION_CLIPBOARD,
                                     Gdk.Atom.intern(target, False), info)
        if not Gtk.selection_owner_set(owner, Gdk.SELECTION_CLIPBOARD, Gdk.CURRENT_TIME):
            sys.exit(1)
    print("owned", flush=True)

    GLib.timeout_add(exit_after_ms, Gtk.main_quit)
    Gtk.main()


def paste():
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    text = clipboard.wait_for_text()
    if text is None:
        sys.exit(1)
    sys.stdout.buffer.write(text.encode())
    sys.stdout.flush()


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "own":
        own(sys.argv[2:])
    elif len(sys.argv) == 2 and sys.argv[1] == "paste":
        paste()
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)
