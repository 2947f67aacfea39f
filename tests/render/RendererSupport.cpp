/*
 * Starts the program under test as a child process, waits for it and gathers its exit code and
 * output, and supplies the audio files, signals and pipes that the tests use around it. A run goes
 * from start() through spawn() to finish(), which reads back the two files that standard output
 * and error were sent to. These files have fixed names, so a run should be finished before the
 * next one starts. Drain and Feed each serve one end of a pipe from a thread of their own, for
 * runs whose output or input is a pipe.
 */
#include "RendererSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "SteadyTransport.h"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace render_test {

namespace {

// The test's own entries come first and inherited ones of the same name are dropped, so that no
// name appears twice with different values.
std::vector<std::string> environment(const std::string& stateHome,
                                     const std::vector<std::string>& extra) {
    std::vector<std::string> env = {"XDG_STATE_HOME=" + stateHome};
    env.insert(env.end(), extra.begin(), extra.end());
    // Compares up to and including the '=', so that a name does not match a longer one that begins
    // with it. Every entry of extra must therefore contain a '='.
    auto overridden = [&](const char* entry) {
        for (const std::string& e : env)
            if (std::strncmp(entry, e.c_str(), e.find('=') + 1) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) env.push_back(*e);
    return env;
}

// Returns the child's process id, or -1 if it could not be started. A negative in or out means no
// descriptor: input then comes from /dev/null and output goes to outPath. Standard error goes to
// errPath in either case.
pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, int in, int out, const std::string& outPath,
            const std::string& errPath) {
    std::vector<std::string> argv = testing_support::programCommand(program);
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers refer to the strings in argv and env, so they are taken only after both are
    // complete: a vector that grows may move its strings. Both lists must end with a null pointer.
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not inherit the close-on-exec flag, so the child keeps it while
    // the pipe ends from makePipe() close in it.
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not search PATH, so the first word of
    // the command has to be a path.
    const int status = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? pid : -1;
}

}  // namespace

Outcome RendererTest::run(const std::vector<std::string>& args,
                          const std::vector<std::string>& env) const {
    return finish(start(args, env));
}

Outcome RendererTest::runProgram(const std::string& other,
                                 const std::vector<std::string>& args) const {
    return finish(spawn(other, args, environment(state.path(), {}), -1, -1,
                        state.path() + "/stdout", state.path() + "/stderr"));
}

// The descriptors stay the caller's: neither start() nor finish() closes them. With out given, the
// output goes there and not to the file that Outcome::out is read from.
Outcome RendererTest::runOn(const std::vector<std::string>& args, int in, int out,
                            const std::vector<std::string>& env) const {
    return finish(start(args, env, in, out));
}

// Its output outside the test's folder, so that listing it shows only what the renderer left.
pid_t RendererTest::start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                          int in, int out) const {
    return spawn(program, args, environment(state.path(), env), in, out, state.path() + "/stdout",
                 state.path() + "/stderr");
}

Outcome RendererTest::finish(pid_t pid, std::chrono::seconds limit) const {
    Outcome r;
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << program;
        return r;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // waitpid() with WNOHANG gives 0 as long as the child runs. Polling each millisecond, instead
    // of blocking, is what makes the time limit possible.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the program still runs after " << limit.count() << " s";
            kill(pid, SIGKILL);
            // Waits once more after the kill, so that no zombie is left and status is filled in.
            // The code then comes out as 128 + 9 = 137.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A death by signal is reported the way a shell does, so SIGTERM, number 15, gives 143.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = testing_support::readFile(state.path() + "/stdout");
    r.err = testing_support::readFile(state.path() + "/stderr");
    return r;
}

namespace {

// Returns void because ASSERT_NE needs that. A failed assertion leaves only this function; the
// test goes on with the failure recorded.
template <class Sample, class Write>
void writeFile(const std::string& path, int format, int channels, int rate,
               const std::vector<Sample>& samples, Write write) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    // The sf_writef functions count frames, not samples: 40000 samples in two channels are 20000
    // frames.
    write(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(f);
}

}  // namespace

// A newline at the end of the text does not add an empty line: "a\nb\n" gives two.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

void writeAudio(const std::string& path, int format, int channels, int rate,
                const std::vector<float>& samples) {
    writeFile(path, format, channels, rate, samples, sf_writef_float);
}

// A float holds 24 significant bits, so full 32-bit samples need this way in.
void writeInts(const std::string& path, int format, int channels, int rate,
               const std::vector<int32_t>& samples) {
    writeFile(path, format, channels, rate, samples, sf_writef_int);
}

Audio readAudio(const std::string& path) {
    Audio a;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &a.info);
    if (!f) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return a;
    }
    std::vector<float> block(4096 * static_cast<size_t>(a.info.channels));
    // Reads up to 4096 frames at a time and ends when none are left. Only the n frames just read
    // are appended, as the rest of the block still holds older samples.
    while (const sf_count_t n = sf_readf_float(f, block.data(), 4096))
        a.samples.insert(a.samples.end(), block.begin(), block.begin() + n * a.info.channels);
    sf_close(f);
    return a;
}

namespace {

// The test's own ends are closed in the processes it starts.
void makePipe(int& read, int& write) {
    // The flag matters to Drain: a child that inherited the write end would hold the pipe open,
    // and the end of the data would never be seen.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    read = fds[0];
    write = fds[1];
}

}  // namespace

Drain::Drain() {
    makePipe(read_, write_);
    // Reading goes on while the child runs, because a full pipe would block its writes and neither
    // side would get further. The loop ends at 0, when no write end is open any more.
    thread_ = std::thread([this] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(read_, buffer, sizeof buffer)) != 0;)
            if (n > 0)
                data_.append(buffer, static_cast<size_t>(n));
            else if (errno != EINTR)
                break;
    });
}

Drain::~Drain() { finish(); }

// The order is fixed: the test's own write end must close first, or the thread never reads an end
// and join() hangs. data_ is touched only after the join. A second call, such as the destructor's,
// finds everything closed and returns the same data.
std::string Drain::finish() {
    if (write_ >= 0) close(write_);
    write_ = -1;
    if (thread_.joinable()) thread_.join();
    if (read_ >= 0) close(read_);
    read_ = -1;
    return data_;
}

Feed::Feed(std::string bytes) : bytes_(std::move(bytes)) {
    // This holds for the whole test process, and programs started afterwards inherit it, since an
    // ignored signal stays ignored across exec.
    signal(SIGPIPE, SIG_IGN);  // a process that stops reading ends the feed, not the test
    makePipe(read_, write_);
    thread_ = std::thread([this] {
        // A write to a pipe may take only part of the bytes, so each round goes on from where the
        // last one stopped.
        for (size_t at = 0; at < bytes_.size();) {
            const ssize_t n = ::write(write_, bytes_.data() + at, bytes_.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        // Tells the reader that the input has ended; finish() leaves this descriptor alone for
        // that reason.
        close(write_);
    });
}

Feed::~Feed() { finish(); }

// Closes the test's read end before joining. Once the child's copy is gone too, a blocked write
// fails and the thread ends; otherwise join() could wait for ever.
void Feed::finish() {
    if (read_ >= 0) close(read_);
    read_ = -1;
    if (thread_.joinable()) thread_.join();
}

// A different tone for each channel plus noise, the same on every run for the same seed.
std::vector<float> testSignal(int channels, int64_t frames, uint32_t seed) {
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    uint32_t state = seed;
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The upper 24
            // bits, divided by 2 to the 24th, give a value from 0 up to but not including 1, then
            // shifted to lie around 0.
            state = state * 1664525u + 1013904223u;
            const double noise = static_cast<double>(state >> 8) / (1 << 24) - 0.5;
            const double tone = std::sin(0.01 * (c + 1) * static_cast<double>(i));
            // Rounded to steps of 1/32768, so that 16-bit files hold the signal exactly. The peak
            // is at most 0.5 + 0.2 = 0.7, so nothing clips.
            s[i * channels + c] =
                static_cast<float>(std::round((0.5 * tone + 0.4 * noise) * 32768.0) / 32768.0);
        }
    return s;
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as an empty one.
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir() promises no order, so the names are sorted to make them comparable.
    std::sort(names.begin(), names.end());
    return names;
}

VstTimeInfo expectedTimeInfo(double tempo, int64_t startBar, double rate, int64_t frame) {
    // The expected values come from vsthost's SteadyTransport, so tests that use them check
    // agreement with that class, not its arithmetic.
    return vsthost::SteadyTransport{rate, tempo, startBar, true}.at(frame);
}

}  // namespace render_test
