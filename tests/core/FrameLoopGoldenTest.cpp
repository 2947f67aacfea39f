// Both frame loops against the golden table. The binary chooses a loop by how the host's buffers
// overlap, so through it each loop meets only its own layouts; here an effect made in this
// process is made to run one loop for the golden cases, and must give the rows of the table.
#include <cstdlib>
#include <vector>

#include "GoldenTable.h"
#include "InProcessHost.h"
#include "MyVst.h"
#include "TestSupport.h"

namespace {

// An effect in this process, on a host of its own, running the frame loop given.
class InProcess : public golden::Effect {
public:
    explicit InProcess(MyVst::FrameLoop loop)
        : host(&transport), vst(new MyVst(vsthost::InProcessHost::callback)) {
        host.attach(vst->getAeffect());
        vst->frameLoop = loop;
    }
    ~InProcess() override { close(); }
    AEffect* effect() override { return vst->getAeffect(); }
    VstTimeInfo& time() override { return transport; }
    void close() override {
        if (!vst) return;
        AEffect* e = vst->getAeffect();
        vst = nullptr;
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);  // deletes the effect
    }

private:
    VstTimeInfo transport{};
    vsthost::InProcessHost host;
    MyVst* vst;
};

struct LoopRun {
    MyVst::FrameLoop loop;
    golden::Run run;
};

void PrintTo(const LoopRun& r, std::ostream* out) { *out << r.run.name(); }

// The pipelined loop holds a frame's filter input and output in registers while other frames'
// steps run, so it is meant only for buffers where no step of a frame reads what another frame
// or the other channel wrote: separate buffers, each output over its own input, one input for
// both channels. Forced onto the other layouts it would read samples before they are written:
// it is wrong there by design, and the effect never chooses it for them.
bool pipelinedIsMeantFor(golden::Buffers b) {
    using B = golden::Buffers;
    return b == B::separate || b == B::inPlace || b == B::sharedInput;
}

std::vector<LoopRun> loopRuns(MyVst::FrameLoop loop) {
    std::vector<LoopRun> all;
    for (const golden::Run& run : golden::runs())
        if (loop == MyVst::FrameLoop::inOrder || pipelinedIsMeantFor(run.c->buffers))
            all.push_back({loop, run});
    return all;
}

class FrameLoopGoldenTest : public ::testing::TestWithParam<LoopRun> {};

}  // namespace

TEST_P(FrameLoopGoldenTest, GivesTheTablesRow) {
    if (golden::regenerating()) GTEST_SKIP() << "the table is being rewritten through the binary";
    const LoopRun& p = GetParam();
    testing_support::TempDir state;
    const golden::Fingerprint fresh = golden::render(p.run, state.path(), [&] {
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);  // where the dump file goes
        return std::make_unique<InProcess>(p.loop);
    });
    const auto table = golden::readTable();
    const auto row = table.find(p.run.name());
    ASSERT_NE(row, table.end()) << p.run.name() << " is not in the table";
    const std::string difference = golden::difference(row->second, fresh);
    EXPECT_TRUE(difference.empty()) << p.run.name() << ": " << difference;
}

INSTANTIATE_TEST_SUITE_P(InOrder, FrameLoopGoldenTest,
                         ::testing::ValuesIn(loopRuns(MyVst::FrameLoop::inOrder)),
                         [](const auto& info) { return golden::testName(info.param.run); });
INSTANTIATE_TEST_SUITE_P(Pipelined, FrameLoopGoldenTest,
                         ::testing::ValuesIn(loopRuns(MyVst::FrameLoop::pipelined)),
                         [](const auto& info) { return golden::testName(info.param.run); });
