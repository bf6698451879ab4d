"""What the AT-SPI tests share: finding an accessible by its name and role."""
from gi.repository import GLib


def find(node, name, role, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if node.get_name() == name and node.get_role() == role:
            return node
        for i in range(node.get_child_count()):
            found = find(node.get_child_at_index(i), name, role, depth + 1)
            if found:
                return found
    except GLib.Error:
        pass
    return None
