// Listens to another JACK client for a while, as a person at the speakers would: one client of
// ours feeds noise into its inputs, a second hears its outputs, and the server's xrun
// notifications are counted (JACK tells every client of a cycle that some client did not finish
// in time).
//
//   lv2_jack_probe SECONDS --feed PORT... --hear PORT...
//
// Prints, one per line: rate= and block= (the server's), cycles= (those heard since the first
// sound), silent= (of those, the cycles in which every heard port was silent throughout) and
// xruns=; on standard error, when each xrun came. Exits 2 when it cannot take part.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Feed {
    std::vector<jack_port_t*> ports;
    uint32_t noise = 1;  // a linear congruential generator: no allocation, no lock
};

struct Hear {
    std::vector<jack_port_t*> ports;
    std::atomic<bool> sounding{false};
    std::atomic<long> cycles{0};
    std::atomic<long> silent{0};
};

std::atomic<long> xruns{0};
std::chrono::steady_clock::time_point started;

int feed(jack_nframes_t frames, void* arg) {
    Feed& f = *static_cast<Feed*>(arg);
    for (jack_port_t* port : f.ports) {
        float* out = static_cast<float*>(jack_port_get_buffer(port, frames));
        for (jack_nframes_t i = 0; i < frames; ++i) {
            f.noise = f.noise * 1664525u + 1013904223u;
            out[i] = 0.25f * (static_cast<float>(f.noise >> 8) / 8388608.0f - 1.0f);
        }
    }
    return 0;
}

int hear(jack_nframes_t frames, void* arg) {
    Hear& h = *static_cast<Hear*>(arg);
    bool sound = false;
    for (jack_port_t* port : h.ports) {
        const float* in = static_cast<const float*>(jack_port_get_buffer(port, frames));
        for (jack_nframes_t i = 0; i < frames && !sound; ++i) sound = in[i] != 0.0f;
    }
    if (sound) h.sounding.store(true, std::memory_order_relaxed);
    if (!h.sounding.load(std::memory_order_relaxed)) return 0;
    h.cycles.fetch_add(1, std::memory_order_relaxed);
    if (!sound) h.silent.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// On JACK's notification thread, not the audio thread: it may print.
int xrun(void*) {
    xruns.fetch_add(1, std::memory_order_relaxed);
    const std::chrono::duration<double> at = std::chrono::steady_clock::now() - started;
    std::fprintf(stderr, "lv2_jack_probe: xrun %.3f s after the start\n", at.count());
    return 0;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "lv2_jack_probe: %s\n", what.c_str());
    std::exit(2);
}

jack_client_t* open(const char* name) {
    jack_status_t status;
    jack_client_t* c = jack_client_open(
        name, static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
    if (!c) fail(std::string("cannot open the JACK client ") + name);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) fail("usage: lv2_jack_probe SECONDS --feed PORT... --hear PORT...");
    const double seconds = std::atof(argv[1]);
    std::vector<std::string> feedTo, hearFrom;
    std::vector<std::string>* list = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--feed"))
            list = &feedTo;
        else if (!std::strcmp(argv[i], "--hear"))
            list = &hearFrom;
        else if (list)
            list->push_back(argv[i]);
        else
            fail(std::string("unexpected ") + argv[i]);
    }
    if (seconds <= 0 || feedTo.empty() || hearFrom.empty()) fail("nothing to listen to");

    started = std::chrono::steady_clock::now();
    jack_client_t* feeder = open("probe_feed");
    jack_client_t* hearer = open("probe_hear");
    Feed f;
    Hear h;
    for (size_t i = 0; i < feedTo.size(); ++i)
        f.ports.push_back(jack_port_register(feeder, ("out_" + std::to_string(i + 1)).c_str(),
                                             JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    for (size_t i = 0; i < hearFrom.size(); ++i)
        h.ports.push_back(jack_port_register(hearer, ("in_" + std::to_string(i + 1)).c_str(),
                                             JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    for (jack_port_t* p : f.ports)
        if (!p) fail("cannot register the feeding ports");
    for (jack_port_t* p : h.ports)
        if (!p) fail("cannot register the hearing ports");
    jack_set_process_callback(feeder, feed, &f);
    jack_set_process_callback(hearer, hear, &h);
    jack_set_xrun_callback(hearer, xrun, nullptr);
    if (jack_activate(feeder) || jack_activate(hearer)) fail("cannot activate");
    for (size_t i = 0; i < feedTo.size(); ++i)
        if (jack_connect(feeder, jack_port_name(f.ports[i]), feedTo[i].c_str()))
            fail("cannot connect to " + feedTo[i]);
    for (size_t i = 0; i < hearFrom.size(); ++i)
        if (jack_connect(hearer, hearFrom[i].c_str(), jack_port_name(h.ports[i])))
            fail("cannot connect from " + hearFrom[i]);

    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long cycles = h.cycles.load(), silent = h.silent.load(), late = xruns.load();
    std::printf("rate=%u\nblock=%u\ncycles=%ld\nsilent=%ld\nxruns=%ld\n",
                jack_get_sample_rate(hearer), jack_get_buffer_size(hearer), cycles, silent, late);
    jack_deactivate(feeder);
    jack_deactivate(hearer);
    jack_client_close(feeder);
    jack_client_close(hearer);
    return 0;
}
