#include "RendererSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SteadyTransport.h"

extern char** environ;

namespace render_test {

namespace {

std::vector<std::string> environment(const std::string& stateHome,
                                     const std::vector<std::string>& extra) {
    std::vector<std::string> env = {"XDG_STATE_HOME=" + stateHome};
    env.insert(env.end(), extra.begin(), extra.end());
    auto overridden = [&](const char* entry) {
        for (const std::string& e : env)
            if (std::strncmp(entry, e.c_str(), e.find('=') + 1) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) env.push_back(*e);
    return env;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& outPath, const std::string& errPath) {
    std::vector<std::string> argv = testing_support::programCommand(BRAKVANE_RENDER);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    const int status = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? pid : -1;
}

}  // namespace

Outcome RendererTest::run(const std::vector<std::string>& args,
                          const std::vector<std::string>& env) const {
    // Outside the test's folder, so that listing it shows only what the renderer left.
    const std::string out = state.path() + "/stdout", err = state.path() + "/stderr";
    const pid_t pid = spawn(args, environment(state.path(), env), out, err);
    Outcome r;
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << BRAKVANE_RENDER;
        return r;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = testing_support::readFile(out);
    r.err = testing_support::readFile(err);
    return r;
}

pid_t RendererTest::start(const std::vector<std::string>& args) const {
    return spawn(args, environment(state.path(), {}), state.path() + "/stdout",
                 state.path() + "/stderr");
}

void writeAudio(const std::string& path, int format, int channels, int rate,
                const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(f);
}

Audio readAudio(const std::string& path) {
    Audio a;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &a.info);
    if (!f) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return a;
    }
    a.samples.resize(static_cast<size_t>(a.info.frames) * a.info.channels);
    a.samples.resize(static_cast<size_t>(sf_readf_float(f, a.samples.data(), a.info.frames)) *
                     a.info.channels);
    sf_close(f);
    return a;
}

std::vector<float> testSignal(int channels, int64_t frames, uint32_t seed) {
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    uint32_t state = seed;
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            state = state * 1664525u + 1013904223u;
            const double noise = static_cast<double>(state >> 8) / (1 << 24) - 0.5;
            const double tone = std::sin(0.01 * (c + 1) * static_cast<double>(i));
            s[i * channels + c] =
                static_cast<float>(std::round((0.5 * tone + 0.4 * noise) * 32768.0) / 32768.0);
        }
    return s;
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

VstTimeInfo expectedTimeInfo(double tempo, int64_t startBar, double rate, int64_t frame) {
    return vsthost::SteadyTransport{rate, tempo, startBar, true}.at(frame);
}

}  // namespace render_test
