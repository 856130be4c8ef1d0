/*
 * Checks when scene objects are created, started, destroyed, loaded and reparented, and what
 * handles show at each point. Tests build a scene through OpenScene, ask for a change, and step
 * frames to let deferred work happen. Hooked components write their callbacks to one shared list,
 * whose order is the evidence. Scene loads and destruction take effect inside a stepped frame, so
 * checks before and after StepFrames are expected to differ.
 */
#include "EngineTestFixture.hpp"

#include "engine/core/Routine.hpp"
#include "engine/core/Template.hpp"
#include "engine/core/Time.hpp"

#include <vector>

namespace engine::test {
namespace {

// Global because the components that write to it die before the checks read it. SetUp empties it,
// so entries left by an earlier test do not count.
std::vector<std::string> hooks;

class Hooked final : public Component {
public:
    std::string id;
    // In the initialiser the inner id is the parameter and the outer one the member, so the
    // argument is moved into the component.
    explicit Hooked(std::string id) : id(std::move(id)) {}
    void OnCreated() override { hooks.push_back("created " + id); }
    void OnStart() override { hooks.push_back("start " + id); }
    void OnDestroyed() override { hooks.push_back("destroyed " + id); }
};

class Poller final : public Component {
public:
    std::shared_ptr<AsyncOperation> op;
    unsigned long long doneSeenInFrame = 0;
    // Needs op set before it starts, since the first step runs inside StartRoutine and reads it at
    // once. Zero in doneSeenInFrame means not seen yet, which works because the tests see
    // completion in a later frame.
    Routine Poll() {
        while (!op->IsDone()) {
            co_await NextFrame();
        }
        doneSeenInFrame = Time::FrameCount();
    }
};

class SceneLifetimeTest : public EngineTestFixture {
protected:
    void SetUp() override { hooks.clear(); }
};

TEST_F(SceneLifetimeTest, CreatedHooksRunWhenBuiltAndStartBeforeTheFirstFrame) {
    OpenScene([](Scene& s) {
        s.CreateObject("A").AddComponent<Hooked>("a");
        GameObject& off = s.CreateObject("Off");
        off.AddComponent<Hooked>("off");
        // Off is still active when its component is added, yet no "created off" appears. The
        // created hooks therefore wait until the build function has returned and look at the
        // active state then.
        off.SetActive(false);
    });
    EXPECT_EQ(hooks, (std::vector<std::string>{"created a"}));
    StepFrames(1);
    EXPECT_EQ(hooks, (std::vector<std::string>{"created a", "start a"}));
    engine.Scenes().Active()->Find("Off")->SetActive(true);
    StepFrames(1);
    EXPECT_EQ(hooks.back(), "start off");
}

TEST_F(SceneLifetimeTest, DestroyIsDeferredToTheEndOfTheUpdatePhaseAndEmptiesHandles) {
    GameObject* a = nullptr;
    OpenScene([&](Scene& s) {
        a = &s.CreateObject("A");
        a->AddComponent<Hooked>("a");
        a->CreateChild("Child").AddComponent<Hooked>("child");
    });
    // Handles are taken while the objects live. After the step the raw pointer a dangles, and only
    // the handles may be asked.
    Handle<GameObject> h = a;
    Handle<Hooked> hc = a->GetComponent<Hooked>();
    Handle<GameObject> child = a->FindChild("Child");
    GameObject::Destroy(a);
    EXPECT_TRUE(h) << "still there until the frame's destruction phase";
    StepFrames(1);
    EXPECT_FALSE(h);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(child);
    // The child goes with its parent, and its hook comes after the parent's.
    EXPECT_EQ(hooks.back(), "destroyed child");
}

TEST_F(SceneLifetimeTest, DelayedDestroyCountsGameTime) {
    GameObject* a = nullptr;
    OpenScene([&](Scene& s) { a = &s.CreateObject("A"); });
    Handle<GameObject> h = a;
    GameObject::Destroy(a, 1.0);
    Time::SetTimeScale(0.0f);
    // Two real seconds pass with game time frozen, so the delay of 1 s must be untouched. Then 59
    // frames make 0.983 s and 61 make 1.017 s, on either side of the limit.
    StepFrames(120);
    EXPECT_TRUE(h);
    Time::SetTimeScale(1.0f);
    StepFrames(59);
    EXPECT_TRUE(h);
    StepFrames(2);
    EXPECT_FALSE(h);
}

TEST_F(SceneLifetimeTest, LoadingReplacesTheSceneButKeepsPersistentObjects) {
    engine.Scenes().Register("Next", [](Scene& s) { s.CreateObject("B").AddComponent<Hooked>("b"); });
    GameObject* keep = nullptr;
    GameObject* gone = nullptr;
    OpenScene([&](Scene& s) {
        keep = &s.CreateObject("Keep");
        keep->AddComponent<Hooked>("keep");
        gone = &s.CreateObject("Gone");
        gone->AddComponent<Hooked>("gone");
    });
    engine.Scenes().KeepAcrossLoads(*keep);
    Handle<GameObject> hk = keep;
    Handle<GameObject> hg = gone;
    engine.Scenes().LoadScene("Next");
    EXPECT_TRUE(hg) << "the swap waits for the frame boundary";
    StepFrames(1);
    EXPECT_TRUE(hk);
    EXPECT_FALSE(hg);
    EXPECT_EQ(engine.Scenes().Active()->Name(), "Next");
    // "created b" as the last entry also shows that the old scene's "destroyed gone" was written
    // before the new scene's hooks ran.
    EXPECT_EQ(hooks.back(), "created b");
}

TEST_F(SceneLifetimeTest, AsyncLoadIsSeenDoneByAPollingRoutineTheFrameAfter) {
    engine.Scenes().Register("Next", [](Scene&) {});
    Poller* p = nullptr;
    OpenScene([&](Scene& s) { p = &s.CreateObject("P").AddComponent<Poller>(); });
    // Without this the swap would destroy the poller together with the old scene, and p would
    // dangle in the checks below.
    engine.Scenes().KeepAcrossLoads(p->Object());
    p->op = engine.Scenes().LoadSceneAsync("Next");
    p->StartRoutine(p->Poll());
    EXPECT_FALSE(p->op->IsDone());
    StepFrames(1); // frame 1: the swap happens in its destruction phase
    EXPECT_TRUE(p->op->IsDone());
    // The routine had its turn in frame 1 before the swap and found the load unfinished, so it can
    // notice only in frame 2.
    EXPECT_EQ(p->doneSeenInFrame, 0u);
    StepFrames(1);
    EXPECT_EQ(p->doneSeenInFrame, 2u);
}

TEST_F(SceneLifetimeTest, ANewerLoadInTheSameFrameReplacesTheOlderOne) {
    int builtFirst = 0;
    int builtSecond = 0;
    engine.Scenes().Register("First", [&](Scene&) { ++builtFirst; });
    engine.Scenes().Register("Second", [&](Scene&) { ++builtSecond; });
    OpenScene([](Scene&) {});
    const std::shared_ptr<AsyncOperation> older = engine.Scenes().LoadSceneAsync("First");
    const std::shared_ptr<AsyncOperation> newer = engine.Scenes().LoadSceneAsync("Second");
    // The older operation is marked during the second call, before a frame is stepped.
    EXPECT_TRUE(older->IsSuperseded());
    EXPECT_FALSE(newer->IsSuperseded());
    StepFrames(3);
    EXPECT_EQ(engine.Scenes().Active()->Name(), "Second");
    EXPECT_EQ(builtFirst, 0);
    EXPECT_EQ(builtSecond, 1);
    // A superseded operation stays not done for good, so a loop that waits on IsDone alone, as
    // Poll does, would not end for one.
    EXPECT_FALSE(older->IsDone()) << "its scene never opened";
    EXPECT_TRUE(newer->IsDone());

    // A load at once asked for after an asynchronous one also takes its place.
    const std::shared_ptr<AsyncOperation> replaced = engine.Scenes().LoadSceneAsync("First");
    engine.Scenes().LoadScene("Second");
    StepFrames(3);
    EXPECT_EQ(engine.Scenes().Active()->Name(), "Second");
    EXPECT_EQ(builtFirst, 0);
    EXPECT_TRUE(replaced->IsSuperseded());
    EXPECT_FALSE(replaced->IsDone());

    // A later load leaves an operation that is already done as it is.
    engine.Scenes().LoadScene("First");
    StepFrames(1);
    EXPECT_TRUE(newer->IsDone());
    EXPECT_FALSE(newer->IsSuperseded());
}

TEST_F(SceneLifetimeTest, InstantiatePlacesACopyAndRunsItsCreatedHooks) {
    GameObject* parent = nullptr;
    OpenScene([&](Scene& s) {
        parent = &s.CreateObject("Parent");
        parent->GetTransform().SetLocalPosition({10, 0, 0});
        parent->GetTransform().SetLocalScale({2, 2, 1});
    });
    // The template is made from a function that hands over a newly built GameObject, and the same
    // template serves both calls below.
    Template t = [] {
        auto o = std::make_unique<GameObject>("Copy");
        o->AddComponent<Hooked>("copy");
        return o;
    };
    GameObject& top = Instantiate(t, {1, 2, 0});
    // The hook has run when Instantiate returns, with no frame stepped in between.
    EXPECT_EQ(hooks.back(), "created copy");
    EXPECT_EQ(top.GetTransform().Position(), (Vec3{1, 2, 0}));
    // The position given is in world space even with a parent: with the parent at 10 and scaled by
    // 2, the local place is ((12 - 10) / 2, 4 / 2) = (1, 2).
    GameObject& under = Instantiate(t, {12, 4, 0}, &parent->GetTransform());
    EXPECT_EQ(under.GetTransform().LocalPosition(), (Vec3{1, 2, 0}));
    EXPECT_EQ(under.GetTransform().Position(), (Vec3{12, 4, 0}));
}

TEST_F(SceneLifetimeTest, ReparentingKeepsTheWorldPlacement) {
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    OpenScene([&](Scene& s) {
        a = &s.CreateObject("A");
        a->GetTransform().SetLocalPosition({5, 5, 0});
        a->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
        b = &s.CreateObject("B");
        b->GetTransform().SetLocalPosition({6, 7, 0});
    });
    b->GetTransform().SetParent(&a->GetTransform());
    EXPECT_EQ(b->GetTransform().Position(), (Vec3{6, 7, 0}));
    // The local values are worked out anew from the world ones: (6 - 5) / 0.5 = 2 and (7 - 5) /
    // 0.5 = 4. The local scale has to double as well for the world scale to stay at 1.
    EXPECT_EQ(b->GetTransform().LocalPosition(), (Vec3{2, 4, 0}));
    EXPECT_EQ(b->GetTransform().LossyScale(), (Vec3{1, 1, 1}));
    b->GetTransform().SetParent(nullptr);
    EXPECT_EQ(b->GetTransform().Position(), (Vec3{6, 7, 0}));
    // An object without a parent must return to the scene's top level, where Find can still reach
    // it.
    EXPECT_NE(engine.Scenes().Active()->Find("B"), nullptr);
}

} // namespace
} // namespace engine::test
