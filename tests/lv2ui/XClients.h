// The X server's own count of its client connections (the X-Resource extension): every
// connection a UI opens and closes shows in it, whatever the UI drew or made on it.
#pragma once

namespace lv2ui_test {

class XClients {
public:
    XClients();  // a connection of its own to $DISPLAY, counted among the clients
    ~XClients();
    XClients(const XClients&) = delete;
    XClients& operator=(const XClients&) = delete;

    bool ok() const { return display_ != nullptr; }
    // The clients connected now; -1 when the server cannot say.
    int count();
    // Waits up to a few seconds for the count to reach n (the server learns of a closed
    // connection after the client has gone); the count then.
    int settlesAt(int n);

private:
    void* display_ = nullptr;
};

}  // namespace lv2ui_test
