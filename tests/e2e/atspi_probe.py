"""What a screen reader finds of the running morvane through the accessibility bus (AT-SPI).

Run by atspi_end_to_end.sh with the window up and xpos=10, ypos=20, width=300, height=400. Every
wait gives up within seconds and says what it waited for; the exit status is the number of
failed checks.
"""
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The action names that assistive technology reads are only reachable through deprecated calls.
warnings.simplefilter("ignore", DeprecationWarning)

failures = 0


def check(what, got, want):
    global failures
    if got == want:
        print(f"ok: {what}")
    else:
        print(f"FAILED: {what}: got [{got}] want [{want}]")
        failures += 1


def pump(seconds):
    """Lets the bus deliver for a while."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_for(what, condition, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        pump(0.05)
    print(f"gave up after {seconds} s waiting for {what}", file=sys.stderr)
    return None


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "morvane":
            return app
    return None


def find(app, role, name):
    for node in descendants(app):
        if node.get_role() == role and node.get_name() == name:
            return node
    return None


app = wait_for("morvane on the accessibility bus", application, 20)
if app is None:
    sys.exit(1)
field = wait_for("the X position field",
                 lambda: find(app, Atspi.Role.SPIN_BUTTON, "Fieldbox X position:"))
prompt = find(app, Atspi.Role.LABEL, "Fieldbox X position:")
if field is None or prompt is None:
    print("FAILED: no field or prompt named Fieldbox X position:")
    sys.exit(1)

check("the field's text", Atspi.Text.get_text(field, 0, -1).strip(), "10")
check("the field's value", Atspi.Value.get_current_value(field), 10.0)
labelled_by = [r.get_target(0).get_name() for r in field.get_relation_set()
               if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
check("the field is labelled by its prompt", labelled_by, ["Fieldbox X position:"])
label_for = [r.get_target(0).get_role() for r in prompt.get_relation_set()
             if r.get_relation_type() == Atspi.RelationType.LABEL_FOR]
check("the prompt labels its field", label_for, [Atspi.Role.SPIN_BUTTON])
for name in ("Cancel", "Save"):
    button = find(app, Atspi.Role.PUSH_BUTTON, name)
    check(f"{name} is focusable",
          button is not None and button.get_state_set().contains(Atspi.StateType.FOCUSABLE), True)

# Typing and Up are heard on the field, as text and as value.
heard = []
listener = Atspi.EventListener.new(lambda event: heard.append((event.type, event.source.get_name())))
for kind in ("object:text-changed", "object:property-change:accessible-value",
             "object:text-caret-moved"):
    listener.register(kind)
pump(0.3)
for keys in (["type", "--delay", "30", "7"], ["key", "Up"]):
    heard.clear()
    subprocess.run(["xdotool", *keys], check=True)
    wait_for(f"the value event of xdotool {keys[-1]}",
             lambda: any(t.startswith("object:property-change:accessible-value") for t, _ in heard))
    kinds = {t.split(":")[1] for t, name in heard if name == "Fieldbox X position:"}
    check(f"xdotool {keys[-1]}: text and value heard",
          {"text-changed", "property-change"} <= kinds, True)
check("after 7 and Up", Atspi.Value.get_current_value(field), 8.0)

# Increase steps the value as an arrow does, through the program.
names = [Atspi.Action.get_action_name(field, i)
         for i in range(Atspi.Action.get_n_actions(field))]
check("the field's actions", sorted(n.lower() for n in names), ["decrease", "increase"])
Atspi.Action.do_action(field, [n.lower() for n in names].index("increase"))
check("Increase steps the value",
      wait_for("the value to reach 9", lambda: Atspi.Value.get_current_value(field) == 9.0),
      True)

# A value, a caret and a selection set through the bus go through the program, as a paste, a
# click and a drag would: the field shows what the program took, and refuses what it cannot hold.
Atspi.Value.set_current_value(field, 640.0)
check("the value set is shown",
      wait_for("the field to show 640",
               lambda: Atspi.Text.get_text(field, 0, -1).strip() == "640"), True)
check("the value set reads back", Atspi.Value.get_current_value(field), 640.0)
Atspi.Value.set_current_value(field, 3e9)
pump(0.3)
check("a value past the range is refused", Atspi.Value.get_current_value(field), 640.0)
count = Atspi.Text.get_character_count(field)
Atspi.Text.set_caret_offset(field, count - 1)
check("the caret set",
      wait_for("the caret to move", lambda: Atspi.Text.get_caret_offset(field) == count - 1),
      True)
Atspi.Text.set_selection(field, 0, count - 2, count)
check("the selection set",
      wait_for("the selection", lambda: Atspi.Text.get_n_selections(field) == 1), 1)
selected = Atspi.Text.get_selection(field, 0)
check("the selection's ends", (selected.start_offset, selected.end_offset), (count - 2, count))
sys.exit(failures)
