// The editor's window on Windows: the host's window itself. The effect's editor makes its child
// window in it, and the host's message loop delivers that window's messages, so there is no
// connection of the editor's own to read.
#include "EditorWindow.h"

namespace adapter {

namespace {

class HostWindow : public EditorWindow {
public:
    explicit HostWindow(void* parent) : parent_(parent) {}
    void* handle() const override { return parent_; }
    int connection() const override { return -1; }
    void readEvents() override {}

private:
    void* const parent_;
};

}  // namespace

std::unique_ptr<EditorWindow> EditorWindow::create(void* parent, int, int) {
    if (!parent) return nullptr;
    return std::make_unique<HostWindow>(parent);
}

}  // namespace adapter
