// The window that an editor of another format opens the effect's editor in: a child of the host's
// window, of the editor's size, which the host places and sizes, whatever the effect's editor
// does inside it. One implementation per platform: on X11 a window of a connection of its own,
// on Windows the host's window itself, whose messages the host's loop delivers.
#pragma once

#include <memory>

namespace adapter {

class EditorWindow {
public:
    // Inside parent, the host's native window; null when the window system cannot be reached.
    static std::unique_ptr<EditorWindow> create(void* parent, int width, int height);
    // Takes the window away, unless the host destroyed it already with its own.
    virtual ~EditorWindow() = default;

    // The native handle, as the effect's editor takes its parent and the host its widget.
    virtual void* handle() const = 0;
    // The window system's connection that the window's events arrive on, a file descriptor to
    // wait on; -1 where the platform has none.
    virtual int connection() const = 0;
    // Reads the window's events that wait; the host's moves and sizes need nothing of the editor.
    virtual void readEvents() = 0;
};

}  // namespace adapter
