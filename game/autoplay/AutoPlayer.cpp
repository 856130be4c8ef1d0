#include "game/autoplay/AutoPlayer.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Singleton.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Body.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Random.hpp"
#include "engine/ui/Label.hpp"
#include "game/ObjectNames.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/objects/ScoreManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game {

namespace {
constexpr float StopWithin = 0.1f;       // close enough to the target to let go
constexpr float AimSettleSeconds = 3.0f; // a misjudged place is put right over about this long

// The first object of that name in an active part of the scene (several panels reuse a name).
engine::GameObject* FindShownIn(engine::GameObject& o, std::string_view name) {
    if (!o.ActiveSelf()) {
        return nullptr;
    }
    if (o.name == name) {
        return &o;
    }
    for (engine::Transform* c : o.GetTransform().Children()) {
        if (engine::GameObject* hit = FindShownIn(c->Object(), name)) {
            return hit;
        }
    }
    return nullptr;
}

engine::GameObject* FindShown(std::string_view name) {
    engine::Scene* scene = engine::Engine::Current().Scenes().Active();
    if (scene == nullptr) {
        return nullptr;
    }
    for (const auto& root : scene->Roots()) {
        if (engine::GameObject* hit = FindShownIn(*root, name)) {
            return hit;
        }
    }
    return nullptr;
}

// A number as the screen shows it ("1,200"): its digits.
int64_t ShownNumber(const engine::GameObject* o) {
    const auto* label = o != nullptr ? o->GetComponent<engine::Label>() : nullptr;
    int64_t n = 0;
    for (char c : label != nullptr ? label->text : std::string()) {
        if (c >= '0' && c <= '9' && n < 100000000000000) {
            n = n * 10 + (c - '0');
        }
    }
    return n;
}

std::string ShownText(const engine::GameObject* o) {
    const auto* label = o != nullptr ? o->GetComponent<engine::Label>() : nullptr;
    return label != nullptr ? label->text : std::string();
}

// The HUD's speed label as shown, or empty while there is none.
std::string ShownSpeed() {
    const ScoreManager* hud = ScoreManager::Instance();
    const engine::Label* label = hud != nullptr ? hud->SpeedText.Get() : nullptr;
    return label != nullptr ? label->text : std::string();
}

// "Speed : 1.4X" as "1.4".
std::string SpeedValue(const std::string& shown) {
    std::string value;
    for (char c : shown) {
        if ((c >= '0' && c <= '9') || c == '.' || c == ',') {
            value += c;
        }
    }
    return value;
}

template <typename T> T MedianOf(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? T{} : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The level of that scene as the player knows it.
std::string LevelName(const GameManager* gm, const std::string& scene) {
    if (gm != nullptr) {
        for (const LevelEntry& level : gm->levels) {
            if (level.scene == scene) {
                return level.name;
            }
        }
    }
    return scene.empty() ? "none" : scene;
}
} // namespace

AutoPlayer* AutoPlayer::Instance() {
    return engine::Singleton<AutoPlayer>::Get();
}

void AutoPlayer::OnStart() {
    KeepAcrossLoads();
    // The misjudgements come from a generator of the player's own, started from the game's seed: a
    // draw from the game's random numbers would move every later drop, and the run played back
    // without the player (a replay, the server's check) would drop other crates.
    for (const char c : engine::Random::State()) {
        aimDraws = (aimDraws ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    }
    planner.SetSkill(skill);
    sight.SetReaction(skill.reactionSeconds);
    StartRoutine(Play());
}

// A uniform draw in [-aimError, aimError] (SplitMix64: the same numbers in every build).
float AutoPlayer::NextAimError() {
    aimDraws += 0x9E3779B97F4A7C15ull;
    uint64_t z = aimDraws;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const float unit = static_cast<float>(z >> 40) / 16777216.0f; // [0, 1)
    return skill.aimError * (2.0f * unit - 1.0f);
}

engine::Routine AutoPlayer::Play() {
    // Only pressing Play, it looks a few times a second: a frame-by-frame look would keep an idle
    // window (a paused level) drawing 60 frames a second. (Two loops, one wait each: the browser's
    // compiler cannot split a coroutine that picks between two kinds of wait inside its loop.)
    if (steer) {
        for (;;) {
            Look();
            co_await engine::NextFrame();
        }
    }
    for (;;) {
        Look();
        co_await engine::WaitRealSeconds(WatchSeconds);
    }
}

void AutoPlayer::Look() {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr) {
        return;
    }
    if (steer && adPlayer.Step()) {
        return; // an advertisement or the continue offer has the player's attention
    }
    if (steer && gm->GameState() == GameManager::MENU && signIn.Step()) {
        return; // signing in first
    }
    if (gm->GameState() == GameManager::MENU) {
        InMenu();
        return;
    }
    if (!steer) {
        return;
    }
    Track();
    if (gm->GameState() == GameManager::GAMEOVER) {
        AtGameOver();
    } else if (gm->GameState() == GameManager::INGAME) {
        InLevel();
    }
}

void AutoPlayer::InMenu() {
    if (!pressPlay || menuRoutine.Running()) {
        return;
    }
    // Back from a run: shop first. The first visit of a session goes straight to Play.
    menuRoutine = StartRoutine(steer && stats.runs > 0 ? VisitMenu() : PressPlay());
}

engine::Routine AutoPlayer::PressPlay() {
    if (engine::GameObject* play = AutoSight::FindControl(ui::PlayButton)) {
        GetInput().ClickControl(*play);
        co_await engine::WaitRealSeconds(1.0); // one press per menu visit
    }
}

// A visit to the menu, as a player makes it: unlock the cheapest locked character the balance pays
// for, choose the character the mission names when it is ours (else Sleepy), then Play.
engine::Routine AutoPlayer::VisitMenu() {
    engine::Input& input = GetInput();
    const auto press = [&input](const char* name) {
        engine::GameObject* control = FindShown(name);
        if (control != nullptr) {
            input.ClickControl(*control);
        }
        return control != nullptr;
    };
    co_await engine::WaitRealSeconds(0.5);
    const int64_t gold = ShownNumber(FindShown(ui::GoldText));
    const std::string mission = ShownText(FindShown(ui::MissionDescription));
    if (press(ui::CharacterButton)) {
        co_await engine::WaitRealSeconds(0.6);
        engine::GameObject* box = FindShown(ui::SelectCharacterPanel);
        box = box != nullptr ? box->FindChild(ui::PanelBox) : nullptr;
        std::string buy;
        int64_t cheapest = gold + 1;
        std::string chosen = std::string(ui::CharacterCard) + "Sleepy";
        for (engine::Transform* t :
             box != nullptr ? box->GetTransform().Children() : std::vector<engine::Transform*>{}) {
            engine::GameObject& card = t->Object();
            engine::GameObject* lock = card.FindChild(ui::CardLock);
            const bool locked = lock != nullptr && lock->ActiveSelf();
            const int64_t price = locked ? ShownNumber(FindShownIn(*lock, ui::CardPrice)) : 0;
            if (locked && price <= gold && price < cheapest) {
                cheapest = price;
                buy = card.name;
            }
            const std::string name = ShownText(card.FindChild(ui::CardName));
            if (!locked && !name.empty() && mission.find(name) != std::string::npos) {
                chosen = card.name;
            }
        }
        if (!buy.empty() && press(buy.c_str())) {
            co_await engine::WaitRealSeconds(0.4);
            press(ui::ConfirmButton);
            co_await engine::WaitRealSeconds(0.4);
            ++stats.unlocks;
        }
        press(chosen.c_str());
        co_await engine::WaitRealSeconds(0.3);
        press(ui::CloseButton);
        co_await engine::WaitRealSeconds(1.2);
    }
    press(ui::PlayButton);
}

// ---- Bookkeeping for the summary ---------------------------------------------------------------

void AutoPlayer::Track() {
    stats.secondsPlayed += engine::Time::DeltaTime();
    if (!leftButton) {
        leftButton = AutoSight::FindControl(ui::MoveLeftButton);
        rightButton = AutoSight::FindControl(ui::MoveRightButton);
        holdingLeft = holdingRight = false;
    }
    CharacterController* me = CharacterController::Instance();
    if (me == nullptr) {
        return;
    }
    if (lastCharacter.Get() != me) { // a new run
        lastCharacter = me;
        lastLives = me->Lifes();
        runOver = false;
        runRecorded = false;
        runClock = 0.0;
        runFulls = 0;
        sight.NewRun();
        speedStep = 0;
        stepSeconds.clear();
        lastSpeedText = ShownSpeed();
        if (stats.stepSpeeds.empty()) {
            stats.stepSpeeds.push_back(SpeedValue(lastSpeedText));
        }
    }
    if (const std::string shown = ShownSpeed(); !shown.empty() && shown != lastSpeedText) {
        lastSpeedText = shown;
        ++speedStep;
        stepSeconds.push_back(runClock);
        if (stats.stepSpeeds.size() <= static_cast<size_t>(speedStep)) {
            stats.stepSpeeds.push_back(SpeedValue(shown));
        }
    }
    if (me->Lifes() < lastLives) {
        stats.livesLost += lastLives - me->Lifes();
        const size_t at = std::min<size_t>(static_cast<size_t>(speedStep), stats.livesLostAtStep.size() - 1);
        stats.livesLostAtStep[at] += lastLives - me->Lifes();
        if (stats.runs == 0 && runClock <= 20.0) {
            stats.firstRunEarlyLosses += lastLives - me->Lifes();
        }
    }
    lastLives = me->Lifes();
    runClock += engine::Time::DeltaTime();
    if (engine::Scene* scene = Scenes().Active()) {
        stats.level = scene->Name();
    }

    std::erase_if(counted, [](const engine::Handle<engine::GameObject>& h) { return !h; });
    if (engine::Scene* scene = Scenes().Active()) {
        for (const auto& root : scene->Roots()) {
            if (AutoSight::IsFalling(*root) && root->GetComponent<engine::Body>() != nullptr &&
                !root->IsDestroyed()) {
                const engine::Handle<engine::GameObject> h(root.get());
                if (std::find(counted.begin(), counted.end(), h) == counted.end()) {
                    counted.push_back(h);
                    ++stats.objectsSpawned;
                }
            }
        }
    }
}

void AutoPlayer::RunEnded() {
    if (runRecorded) {
        // Ended again after a continue: still the same run, now longer.
        stats.runSeconds.back() = runClock;
        stats.runFullStacks.back() = runFulls;
        stats.runStepSeconds.back() = stepSeconds;
    } else {
        ++stats.runs;
        stats.runSeconds.push_back(runClock);
        stats.runFullStacks.push_back(runFulls);
        stats.runStepSeconds.push_back(stepSeconds);
        stats.runScores.push_back(0);
        runRecorded = true;
    }
    if (ScoreManager* score = ScoreManager::Instance()) {
        stats.lastScore = score->Score();
        stats.bestScore = std::max(stats.bestScore, stats.lastScore);
        stats.runScores.back() = stats.lastScore;
    }
}

double AutoPlayer::MedianRunSeconds() const {
    std::vector<double> runs = stats.runSeconds;
    if (runs.empty()) {
        return 0.0;
    }
    std::sort(runs.begin(), runs.end());
    const size_t n = runs.size();
    return n % 2 == 1 ? runs[n / 2] : 0.5 * (runs[n / 2 - 1] + runs[n / 2]);
}

// ---- Game over ---------------------------------------------------------------------------------

void AutoPlayer::AtGameOver() {
    Hold(leftButton.Get(), false);
    Hold(rightButton.Get(), false);
    if (runOver) {
        return;
    }
    runOver = true;
    RunEnded();
    StopRoutine(depositRoutine);
    StopRoutine(gameOverRoutine);
    gameOverRoutine = StartRoutine(AfterGameOver());
}

// What the player does on the game-over panel. A continue offer, when one shows, is answered by the
// advertisement player in the meantime; a continue brings the state back to "InGame", which stops
// this routine (InLevel).
engine::Routine AutoPlayer::AfterGameOver() {
    // A moment to read the panel, as a player would; then another run.
    co_await engine::WaitRealSeconds(1.5);
    // A mission paid out: back to the menu, where the gold can be spent.
    if (steer && FindShown(ui::MissionCompletePanel) != nullptr) {
        if (engine::GameObject* home = FindShown(ui::MenuButton)) {
            GetInput().ClickControl(*home);
            co_return;
        }
    }
    if (engine::GameObject* again = AutoSight::FindControl(ui::PlayAgainButton)) {
        GetInput().ClickControl(*again);
    }
}

// ---- Acting ------------------------------------------------------------------------------------

void AutoPlayer::Hold(engine::GameObject* button, bool down) {
    bool& holding = button == leftButton.Get() ? holdingLeft : holdingRight;
    if (button == nullptr || holding == down) {
        return;
    }
    engine::Input& input = GetInput();
    const int pointer = button == leftButton.Get() ? 301 : 302;
    if (down) {
        input.PressControl(*button, pointer);
    } else {
        input.ReleaseControl(*button, pointer);
    }
    holding = down;
}

engine::Routine AutoPlayer::Deposit() {
    const int load = view.load;
    const int capacity = view.capacity;
    if (engine::GameObject* deposit = AutoSight::FindControl(ui::DepositButton)) {
        GetInput().ClickControl(*deposit);
    }
    co_await engine::NextFrame();
    co_await engine::NextFrame();
    if (view.load == 0) {
        ++stats.deposits;
        if (load == capacity) {
            ++stats.fullStackDeposits;
            ++runFulls;
        }
    }
    // Wait until the crates are in the chest and the character can walk again; learn how long
    // that takes.
    const double pressed = engine::Time::GameTime();
    co_await engine::WaitWhile([this] { return view.flying; });
    planner.LearnDeposit(load, engine::Time::GameTime() - pressed);
}

void AutoPlayer::InLevel() {
    if (gameOverRoutine.Running()) {
        StopRoutine(gameOverRoutine); // play goes on after a continue
    }
    runOver = false;
    if (!sight.Look(view, (holdingLeft || holdingRight) && heldFrames >= 6)) {
        return;
    }
    if (depositRoutine.Running()) {
        Hold(leftButton.Get(), false);
        Hold(rightButton.Get(), false);
        return;
    }
    const AutoPlanner::Decision decision = planner.Decide(view);
    float target = decision.target;
    if (skill.aimError > 0.0f && !decision.deposit) {
        // A new place to go gets a new misjudgement; small corrections keep the old one, which
        // shrinks as the player keeps watching.
        if (std::abs(target - aimedAt) > 0.3f) {
            aimOffset = NextAimError();
        } else {
            aimOffset *= static_cast<float>(engine::SteadyExp(-engine::Time::DeltaTime() / AimSettleSeconds));
        }
        aimedAt = target;
        target = std::clamp(target + aimOffset, view.minX, view.maxX);
    }
    const bool wantDeposit = decision.deposit && view.load > 0;
    if (wantDeposit && view.depositLit && !view.flying &&
        std::abs(view.x - planner.DepositSpot(view)) < 0.45f) {
        depositRoutine = StartRoutine(Deposit());
        return;
    }
    // Let go early enough that the character slides to a stop on the target.
    const float dx = target - view.x;
    const float tolerance = std::max(StopWithin, 0.06f * std::abs(view.vx));
    const bool left = dx < -tolerance;
    const bool right = dx > tolerance;
    heldFrames = (left && holdingLeft) || (right && holdingRight) ? heldFrames + 1 : 0;
    Hold(leftButton.Get(), left);
    Hold(rightButton.Get(), right);
}

std::string AutoPlayer::CurvePart() const {
    // Runs that ended; while none has, the one going on.
    std::vector<std::vector<double>> runs = stats.runStepSeconds;
    if (runs.empty()) {
        runs.push_back(stepSeconds);
    }
    std::string part = ", speed " + (stats.stepSpeeds.empty() ? std::string("?") : stats.stepSpeeds[0]);
    for (size_t k = 1; k < stats.stepSpeeds.size(); ++k) {
        std::vector<double> at;
        for (const std::vector<double>& run : runs) {
            if (run.size() >= k) {
                at.push_back(run[k - 1]);
            }
        }
        char step[48];
        if (at.empty()) {
            std::snprintf(step, sizeof step, ">%s@-", stats.stepSpeeds[k].c_str());
        } else {
            std::snprintf(step, sizeof step, ">%s@%.0f", stats.stepSpeeds[k].c_str(), MedianOf(at));
        }
        part += step;
    }
    part += ", lives lost by step";
    for (size_t k = 0; k < stats.livesLostAtStep.size(); ++k) {
        part += (k == 0 ? " " : "/") + std::to_string(stats.livesLostAtStep[k]);
    }
    part += ", median score " + engine::Locale::FormatN0(MedianOf(stats.runScores));
    char first[80];
    std::snprintf(first, sizeof first, ", first run %.0f s, %d lives lost in its first 20 s",
                  stats.runSeconds.empty() ? runClock : stats.runSeconds.front(), stats.firstRunEarlyLosses);
    return part + first;
}

// What the missions paid in this session ("gold +N, missions N").
std::string AutoPlayer::MissionsPart() const {
    const MissionsManager* missions = MissionsManager::Instance();
    const int64_t gold = missions != nullptr ? missions->GoldPaidThisSession : 0;
    const int completed = missions != nullptr ? missions->MissionsCompletedThisSession : 0;
    return ", gold +" + engine::Locale::FormatN0(gold) + ", missions " + std::to_string(completed) +
           ", unlocks " + std::to_string(stats.unlocks);
}

std::string AutoPlayer::SummaryLine() const {
    int64_t score = stats.lastScore;
    if (const ScoreManager* live = ScoreManager::Instance(); live != nullptr && !runOver) {
        score = live->Score(); // the run still going on when the session ended
    }
    const int64_t best = std::max(stats.bestScore, score);
    const int withFull = static_cast<int>(
        std::count_if(stats.runFullStacks.begin(), stats.runFullStacks.end(), [](int n) { return n > 0; }));
    char median[48];
    if (stats.runSeconds.empty()) {
        std::snprintf(median, sizeof median, "no run ended");
    } else {
        std::snprintf(median, sizeof median, "median run %.0f s", MedianRunSeconds());
    }
    std::string level = stats.level;
    const GameManager* gm = GameManager::Instance();
    if (level.empty() && gm != nullptr) {
        level = gm->LevelScene(gm->currentLevel); // no run began: the level chosen
    }
    char line[448];
    std::snprintf(line, sizeof line,
                  "autoplay: level %s, %.0f s played, %d runs ended, %s, score %s (best %s), %d deposits, "
                  "%d full-stack deposits (in %d of %d runs), %d lives lost, %d objects spawned",
                  LevelName(gm, level).c_str(), stats.secondsPlayed, stats.runs, median,
                  engine::Locale::FormatN0(score).c_str(), engine::Locale::FormatN0(best).c_str(),
                  stats.deposits, stats.fullStackDeposits, withFull, stats.runs, stats.livesLost,
                  stats.objectsSpawned);
    return line + adPlayer.SummaryPart() + MissionsPart() +
           (steer ? AutoSignIn::SummaryPart() : std::string()) + CurvePart();
}

} // namespace game