// brakvane-calllog.so: a VST 2 plug-in that loads another one and passes every call through,
// writing down what the host asks and in which order. It shows how a host we did not write drives
// a plug-in: when it opens, resumes, sets parameters and programs, and how it hands over buffers.
//
//   BRAKVANE_CALLLOG_PLUGIN  the plug-in binary to load
//   BRAKVANE_CALLLOG_FILE    the log, appended to (standard error when unset)
//   BRAKVANE_CALLLOG_ECHO    optional, "I:J,K I2:J2": after the host sets parameter I, tell the
//                            host through audioMasterAutomate that J and K changed too, with their
//                            new values; so one can see how a host takes a plug-in that reports
//                            the parameters it changes along with the one it was given
//
// One line per call, "<pid> t<thread> <call>"; threads are numbered, and introduced by their names,
// as they first appear. Reads that a host makes by the hundred (parameter values and texts, the
// time information) are not written one by one: a line ends with the number of them that followed
// it ("[then N reads]"). A call repeated with nothing else written in between is written once with
// its count; the editor's idle once each time a thread starts idling it.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "Library.h"
#include "aeffectx.h"

namespace {

typedef AEffect*(VSTCALLBACK* EntryFunction)(audioMasterCallback);

// The wrapper the host sees: our AEffect first, so that the host's pointer is also ours.
struct Wrapper {
    AEffect outer;
    AEffect* inner;
    audioMasterCallback host;
};

class Log {
public:
    void write(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        add(call);
    }
    // A call to the host: written at once, since the host may not survive it.
    void writeNow(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        add(call);
        flushPending();
        pending_.clear();
    }
    // A call that a host repeats for as long as something lasts (the editor's idle): written
    // when a thread starts making it, again only after that thread has made another call.
    void repeating(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        const int thread = threadNumber();
        if (repeating_[thread] == call) return;
        add(call + ", repeatedly");
        repeating_[thread] = call;
    }
    void read() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++reads_;
    }
    void flush() {
        std::lock_guard<std::mutex> lock(mutex_);
        flushPending();
        pending_.clear();
    }
    ~Log() { flush(); }

private:
    void add(const std::string& call) {
        const int thread = threadNumber();
        repeating_.erase(thread);
        const std::string line = "t" + std::to_string(thread) + " " + call;
        if (line == pending_) {
            ++repeats_;
            return;
        }
        flushPending();
        pending_ = line;
        repeats_ = 1;
    }
    // A thread seen for the first time is introduced by the name its host gave it.
    int threadNumber() {
        const auto id = std::this_thread::get_id();
        auto found = threads_.find(id);
        if (found != threads_.end()) return found->second;
        const int number = int(threads_.size()) + 1;
        threads_.emplace(id, number);
        char name[64] = "";
        pthread_getname_np(pthread_self(), name, sizeof name);
        flushPending();
        pending_.clear();
        writeLine("t" + std::to_string(number) + " is the thread named \"" + name + "\"");
        return number;
    }
    void flushPending() {
        if (pending_.empty()) return;
        std::string text = pending_;
        if (repeats_ > 1) text += " (x" + std::to_string(repeats_) + ")";
        if (reads_ > 0) text += " [then " + std::to_string(reads_) + " reads]";
        reads_ = 0;
        writeLine(text);
    }
    void writeLine(const std::string& line) {
        const std::string text = std::to_string(getpid()) + " " + line + "\n";
        if (fd_ < 0) {
            const char* path = std::getenv("BRAKVANE_CALLLOG_FILE");
            fd_ = path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644) : 2;
            if (fd_ < 0) fd_ = 2;
        }
        // One write per line, so that lines of several processes on one file stay whole.
        if (::write(fd_, text.data(), text.size()) < 0) return;
    }

    std::mutex mutex_;
    std::map<std::thread::id, int> threads_;
    std::map<int, std::string> repeating_;  // by thread number
    std::string pending_;
    int repeats_ = 0;
    long reads_ = 0;
    int fd_ = -1;
};

Log& log() {
    static Log instance;
    return instance;
}

std::string format(const char* pattern, ...) {
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// Questions without side effects that a host asks often: counted, not written.
bool isRead(int32_t opcode) {
    switch (opcode) {
        case effGetProgramName:
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName:
        case effIdentify:
        case effCanBeAutomated:
        case effGetProgramNameIndexed:
        case effGetPlugCategory:
        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
        case effGetVendorVersion:
        case effCanDo:
        case effGetTailSize:
        case effGetParameterProperties:
        case effGetVstVersion: return true;
        default: return false;
    }
}

const char* opcodeName(int32_t opcode) {
    static const std::map<int32_t, const char*> names = {
        {effOpen, "effOpen"},
        {effClose, "effClose"},
        {effSetProgram, "effSetProgram"},
        {effGetProgram, "effGetProgram"},
        {effSetProgramName, "effSetProgramName"},
        {effSetSampleRate, "effSetSampleRate"},
        {effSetBlockSize, "effSetBlockSize"},
        {effMainsChanged, "effMainsChanged"},
        {effEditGetRect, "effEditGetRect"},
        {effEditOpen, "effEditOpen"},
        {effEditClose, "effEditClose"},
        {effGetChunk, "effGetChunk"},
        {effSetChunk, "effSetChunk"},
        {effProcessEvents, "effProcessEvents"},
        {effCanBeAutomated, "effCanBeAutomated"},
        {effSetBypass, "effSetBypass"},
        {effStartProcess, "effStartProcess"},
        {effStopProcess, "effStopProcess"},
    };
    const auto found = names.find(opcode);
    return found == names.end() ? nullptr : found->second;
}

Wrapper* wrapperOf(AEffect* outer) { return reinterpret_cast<Wrapper*>(outer); }

intptr_t VSTCALLBACK dispatch(AEffect* outer, int32_t opcode, int32_t index, intptr_t value,
                              void* ptr, float opt) {
    Wrapper* w = wrapperOf(outer);
    const intptr_t result = w->inner->dispatcher(w->inner, opcode, index, value, ptr, opt);
    const char* name = opcodeName(opcode);
    if (opcode == effSetSampleRate)
        log().write(format("effSetSampleRate %g", opt));
    else if (opcode == effSetBlockSize || opcode == effSetProgram || opcode == effMainsChanged)
        log().write(format("%s %ld", name, long(value)));
    else if (opcode == effSetProgramName)
        log().write(format("effSetProgramName \"%s\"", static_cast<const char*>(ptr)));
    else if (opcode == effEditIdle)
        log().repeating("effEditIdle");
    else if (isRead(opcode))
        log().read();
    else if (name)
        log().write(format("%s index %d -> %ld", name, index, long(result)));
    else
        log().write(format("opcode %d index %d value %ld -> %ld", opcode, index, long(value),
                           long(result)));
    // The wrapper outlives the effect only as long as the host holds it: effClose ends both.
    if (opcode == effClose) {
        log().flush();
        delete w;
    }
    return result;
}

// BRAKVANE_CALLLOG_ECHO, read once: for each parameter, those to report along with it.
const std::multimap<int32_t, int32_t>& echoes() {
    static const std::multimap<int32_t, int32_t> table = [] {
        std::multimap<int32_t, int32_t> pairs;
        const char* text = std::getenv("BRAKVANE_CALLLOG_ECHO");
        while (text && *text) {
            char* end = nullptr;
            const long from = std::strtol(text, &end, 10);
            if (end == text || *end != ':') break;
            text = end;
            while (*text == ':' || *text == ',') {
                const long to = std::strtol(text + 1, &end, 10);
                if (end == text + 1) break;
                pairs.emplace(int32_t(from), int32_t(to));
                text = end;
            }
            while (*text == ' ') ++text;
        }
        return pairs;
    }();
    return table;
}

// Set while the echoes of one change are reported, so that a host that answers a report by
// setting the parameter again does not start another round.
thread_local bool echoing = false;

void VSTCALLBACK setParameter(AEffect* outer, int32_t index, float value) {
    Wrapper* w = wrapperOf(outer);
    log().write(format("setParameter %d %.9g", index, value));
    w->inner->setParameter(w->inner, index, value);
    if (echoing) return;
    echoing = true;
    const auto range = echoes().equal_range(index);
    for (auto e = range.first; e != range.second; ++e) {
        const float now = w->inner->getParameter(w->inner, e->second);
        log().write(format("-> host audioMasterAutomate %d %.9g (echo)", e->second, now));
        w->host(outer, audioMasterAutomate, e->second, 0, nullptr, now);
    }
    echoing = false;
}

float VSTCALLBACK getParameter(AEffect* outer, int32_t index) {
    Wrapper* w = wrapperOf(outer);
    log().read();
    return w->inner->getParameter(w->inner, index);
}

std::string buffers(float** inputs, float** outputs, int32_t channels) {
    bool inPlace = true;
    for (int32_t c = 0; c < channels; ++c) inPlace = inPlace && inputs[c] == outputs[c];
    return inPlace ? "in place" : "separate buffers";
}

void VSTCALLBACK processReplacing(AEffect* outer, float** inputs, float** outputs, int32_t frames) {
    Wrapper* w = wrapperOf(outer);
    log().write(format("processReplacing %d frames, %s", frames,
                       buffers(inputs, outputs, w->inner->numInputs).c_str()));
    w->inner->processReplacing(w->inner, inputs, outputs, frames);
}

void VSTCALLBACK process(AEffect* outer, float** inputs, float** outputs, int32_t frames) {
    Wrapper* w = wrapperOf(outer);
    log().write(format("process %d frames, %s", frames,
                       buffers(inputs, outputs, w->inner->numInputs).c_str()));
    w->inner->process(w->inner, inputs, outputs, frames);
}

// The effect being created, for the host calls it makes before its entry function returns.
thread_local Wrapper* creating = nullptr;

intptr_t VSTCALLBACK hostCallback(AEffect* inner, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt) {
    Wrapper* w = inner && inner->user ? static_cast<Wrapper*>(inner->user) : creating;
    if (opcode == audioMasterAutomate)
        log().writeNow(format("-> host audioMasterAutomate %d %.9g", index, opt));
    else if (opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit)
        log().writeNow(format(
            "-> host %s %d",
            opcode == audioMasterBeginEdit ? "audioMasterBeginEdit" : "audioMasterEndEdit", index));
    else if (opcode == audioMasterUpdateDisplay)
        log().writeNow("-> host audioMasterUpdateDisplay");
    else
        log().read();
    if (w && opcode == audioMasterIOChanged) {
        w->outer.numInputs = inner->numInputs;
        w->outer.numOutputs = inner->numOutputs;
        w->outer.initialDelay = inner->initialDelay;
    }
    AEffect* outer = w && inner ? &w->outer : nullptr;
    return w ? w->host(outer, opcode, index, value, ptr, opt) : 0;
}

pluginhost::Library& library() {
    static pluginhost::Library instance;
    return instance;
}

AEffect* create(audioMasterCallback host) {
    log().write("entry");
    const char* path = std::getenv("BRAKVANE_CALLLOG_PLUGIN");
    std::string error;
    static bool opened = false;
    if (!opened && (!path || !library().open(path, &error))) {
        log().write("cannot load BRAKVANE_CALLLOG_PLUGIN: " + (path ? error : "not set"));
        log().flush();
        return nullptr;
    }
    opened = true;
    auto entry = reinterpret_cast<EntryFunction>(library().symbol("VSTPluginMain"));
    if (!entry) entry = reinterpret_cast<EntryFunction>(library().symbol("main"));
    if (!entry) return nullptr;

    auto* w = new Wrapper{};
    w->host = host;
    creating = w;
    w->inner = entry(hostCallback);
    creating = nullptr;
    if (!w->inner || w->inner->magic != kEffectMagic) {
        delete w;
        return nullptr;
    }
    w->inner->user = w;
    w->outer = *w->inner;
    w->outer.dispatcher = dispatch;
    w->outer.setParameter = setParameter;
    w->outer.getParameter = getParameter;
    w->outer.process = process;
    w->outer.processReplacing = processReplacing;
    w->outer.processDoubleReplacing = nullptr;
    w->outer.flags &= ~effFlagsCanDoubleReplacing;
    w->outer.object = nullptr;
    w->outer.user = nullptr;
    return &w->outer;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    return create(host);
}
