#include "game/flow/AutoPlayer.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Singleton.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Label.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/objects/GameConstants.hpp"
#include "game/objects/ScoreManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game {

namespace {
constexpr float BombClearance = 0.4f;   // a bomb passing closer than this beside the character hits it
constexpr float CatchSlack = 0.05f;     // seconds to spare when reaching a drop
constexpr float CatchReach = 0.22f;     // a drop this far beside the stack's middle still lands on it
constexpr float StopWithin = 0.1f;      // close enough to the target to let go
constexpr float StartUpSeconds = 0.06f; // getting going from a stand
constexpr int MaxPlanSteps = 5;         // catches and deposits looked ahead
constexpr size_t MaxCandidates = 6;     // drops considered, soonest first
constexpr double RiskStep = 0.03;       // seconds between the checks of a path against a bomb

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

engine::GameObject* FindControl(std::string_view name) {
    engine::Scene* scene = engine::Engine::Current().Scenes().Active();
    if (scene == nullptr) {
        return nullptr;
    }
    for (const auto& root : scene->Roots()) {
        if (engine::GameObject* hit = root->FindInSubtree(name)) {
            return hit->ActiveInHierarchy() ? hit : nullptr;
        }
    }
    return nullptr;
}

bool IsFallingKind(const engine::GameObject& o) {
    return o.CompareTag(tags::NormalBox) || o.CompareTag(tags::Bomb) || o.CompareTag(tags::Bonus);
}

// Shown on screen: drawn and not yet burst.
bool Showing(const engine::GameObject& o) {
    const auto* sprite = o.GetComponent<engine::Sprite>();
    const auto* collider = o.GetComponent<engine::Collider>();
    return o.ActiveInHierarchy() && sprite != nullptr && sprite->visible && collider != nullptr &&
           collider->Enabled();
}

float HeightOf(const engine::GameObject& o) {
    const auto* sprite = o.GetComponent<engine::Sprite>();
    return sprite != nullptr ? sprite->size.y * o.GetTransform().LossyScale().y : 0.3f;
}

// The highest carried object under the character, or null when it carries nothing.
const engine::GameObject* TopCarried(const engine::GameObject& o, const engine::GameObject* best) {
    for (engine::Transform* c : o.GetTransform().Children()) {
        const engine::GameObject& child = c->Object();
        if (child.IsDestroyed()) {
            continue;
        }
        if (IsFallingKind(child) && Showing(child) &&
            (best == nullptr || child.GetTransform().Position().y > best->GetTransform().Position().y)) {
            best = &child;
        }
        best = TopCarried(child, best);
    }
    return best;
}

// The level as the player knows it: the level scenes carry their season's name, but for "Game".
std::string LevelName(const std::string& scene) {
    return scene == "Game" ? "Summer" : scene.empty() ? "none" : scene;
}

// "3/10" on the load display.
bool ReadLoad(const std::string& text, int& load, int& capacity) {
    return std::sscanf(text.c_str(), "%d/%d", &load, &capacity) == 2 && capacity > 0;
}
} // namespace

AutoPlayer* AutoPlayer::Instance() {
    return engine::Singleton<AutoPlayer>::Get();
}

void AutoPlayer::OnStart() {
    engine::Engine::Current().Scenes().KeepAcrossLoads(Object());
}

void AutoPlayer::OnUpdate() {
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
    if (!pressPlay || engine::Time::RealTime() < nextMenuPress) {
        return;
    }
    // Back from a run: shop first. The first visit of a session goes straight to Play.
    if (steer && stats.runs > 0) {
        if (!menuRoutine.Running()) {
            menuRoutine = StartRoutine(VisitMenu());
        }
        return;
    }
    if (engine::GameObject* play = FindControl("PlayButton")) {
        engine::Engine::Current().GetInput().ClickControl(*play);
        nextMenuPress = engine::Time::RealTime() + 1.0; // one press per menu visit
    }
}

// A visit to the menu, as a player makes it: unlock the cheapest locked character the balance pays
// for, choose the character the mission names when it is ours (else Sleepy), then Play.
engine::Routine AutoPlayer::VisitMenu() {
    engine::Input& input = engine::Engine::Current().GetInput();
    const auto press = [&input](const char* name) {
        engine::GameObject* control = FindShown(name);
        if (control != nullptr) {
            input.ClickControl(*control);
        }
        return control != nullptr;
    };
    co_await engine::WaitRealSeconds(0.5);
    const int64_t gold = ShownNumber(FindShown("GoldText"));
    const std::string mission = ShownText(FindShown("Description"));
    if (press("CharacterButton")) {
        co_await engine::WaitRealSeconds(0.6);
        engine::GameObject* box = FindShown("SelectCharacterPanel");
        box = box != nullptr ? box->FindChild("Box") : nullptr;
        std::string buy;
        int64_t cheapest = gold + 1;
        std::string chosen = "CardSleepy";
        for (engine::Transform* t :
             box != nullptr ? box->GetTransform().Children() : std::vector<engine::Transform*>{}) {
            engine::GameObject& card = t->Object();
            engine::GameObject* lock = card.FindChild("Locked");
            const bool locked = lock != nullptr && lock->ActiveSelf();
            const int64_t price = locked ? ShownNumber(FindShownIn(*lock, "Amount")) : 0;
            if (locked && price <= gold && price < cheapest) {
                cheapest = price;
                buy = card.name;
            }
            const std::string name = ShownText(card.FindChild("Name"));
            if (!locked && !name.empty() && mission.find(name) != std::string::npos) {
                chosen = card.name;
            }
        }
        if (!buy.empty() && press(buy.c_str())) {
            co_await engine::WaitRealSeconds(0.4);
            press("ConfirmButton");
            co_await engine::WaitRealSeconds(0.4);
            ++stats.unlocks;
        }
        press(chosen.c_str());
        co_await engine::WaitRealSeconds(0.3);
        press("CloseButton");
        co_await engine::WaitRealSeconds(1.2);
    }
    press("PlayButton");
}

// ---- Bookkeeping for the summary ---------------------------------------------------------------

void AutoPlayer::Track() {
    stats.secondsPlayed += engine::Time::DeltaTime();
    if (!leftButton) {
        leftButton = FindControl("MoveLeftButton");
        rightButton = FindControl("MoveRightButton");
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
        cruise = 0.0f;
        watched.clear();
    }
    if (me->Lifes() < lastLives) {
        stats.livesLost += lastLives - me->Lifes();
    }
    lastLives = me->Lifes();
    runClock += engine::Time::DeltaTime();
    if (engine::Scene* scene = engine::Engine::Current().Scenes().Active()) {
        stats.level = scene->Name();
    }

    std::erase_if(counted, [](const engine::Handle<engine::GameObject>& h) { return !h; });
    if (engine::Scene* scene = engine::Engine::Current().Scenes().Active()) {
        for (const auto& root : scene->Roots()) {
            if (IsFallingKind(*root) && root->GetComponent<engine::Body>() != nullptr &&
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
    } else {
        ++stats.runs;
        stats.runSeconds.push_back(runClock);
        stats.runFullStacks.push_back(runFulls);
        runRecorded = true;
    }
    if (ScoreManager* score = ScoreManager::Instance()) {
        stats.lastScore = score->Score();
        stats.bestScore = std::max(stats.bestScore, stats.lastScore);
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

// What the player does on the game-over panel. A continue offer is decided here, before Play Again;
// a continue brings the state back to "InGame", which stops this routine (InLevel).
engine::Routine AutoPlayer::AfterGameOver() {
    // A moment to read the panel, as a player would; then another run.
    co_await engine::WaitRealSeconds(1.5);
    // A mission paid out: back to the menu, where the gold can be spent.
    if (steer && FindShown("MissionCompletePanel") != nullptr) {
        if (engine::GameObject* home = FindShown("MenuButton")) {
            engine::Engine::Current().GetInput().ClickControl(*home);
            co_return;
        }
    }
    if (engine::GameObject* again = FindControl("PlayAgainButton")) {
        engine::Engine::Current().GetInput().ClickControl(*again);
    }
}

// ---- Looking at the screen ---------------------------------------------------------------------

bool AutoPlayer::Look() {
    CharacterController* me = CharacterController::Instance();
    engine::Scene* scene = engine::Engine::Current().Scenes().Active();
    const engine::Camera* camera = engine::Camera::Main();
    if (me == nullptr || scene == nullptr || camera == nullptr) {
        return false;
    }
    View v;
    const engine::GameObject& body = me->Object();
    v.x = body.GetTransform().Position().x;
    v.y = body.GetTransform().Position().y;
    if (const auto* b = body.GetComponent<engine::Body>()) {
        v.vx = b->Velocity().x;
    }
    const engine::Vec3 eye = camera->GetTransform().Position();
    const float viewTop = eye.y + camera->halfHeight;
    const float viewBottom = eye.y - camera->halfHeight;
    const float halfWidth = camera->halfHeight * camera->designAspect;
    v.minX = eye.x - halfWidth + 0.4f;
    v.maxX = eye.x + halfWidth - 0.4f;

    // Learn the walking speed from the character's own motion while a button is held.
    const float dt = engine::Time::DeltaTime();
    if ((holdingLeft || holdingRight) && heldFrames >= 6 && dt > 0.0f) {
        const float seen = std::abs(v.x - lastX) / dt;
        if (seen > 0.5f) {
            cruise = cruise <= 0.0f ? seen : 0.95f * cruise + 0.05f * seen;
        }
    }
    lastX = v.x;
    v.cruise = cruise > 0.0f ? cruise : 0.8f * me->GetMaxSpeed(); // the menu's speed bar

    for (const auto& root : scene->Roots()) {
        if (root->name == "Chest") {
            v.chestX = root->GetTransform().Position().x;
        }
    }
    if (engine::GameObject* deposit = FindControl("DepositButton")) {
        const auto* button = deposit->GetComponent<engine::Button>();
        v.depositLit = button != nullptr && button->interactable;
    }
    if (engine::GameObject* grid = FindControl("Grid")) {
        v.flying = !grid->GetTransform().Children().empty();
    }

    // The HUD: load and hearts.
    v.capacity = me->GetLiftCapacity();
    v.load = me->GetTotalObjects();
    v.lives = me->Lifes();
    if (ScoreManager* hud = ScoreManager::Instance()) {
        if (const engine::Label* weight = hud->WeightText.Get()) {
            ReadLoad(weight->text, v.load, v.capacity);
        }
        if (!hud->Hearts.empty()) {
            v.lives = static_cast<int>(std::count_if(hud->Hearts.begin(), hud->Hearts.end(),
                                                     [](const auto& h) { return h && h->ActiveSelf(); }));
        }
    }

    // Where the next catch happens: on the character's head, or on the top carried object.
    if (const engine::GameObject* top = TopCarried(body, nullptr)) {
        v.layer = HeightOf(*top);
        v.stackTop = top->GetTransform().Position().y + 0.92f * v.layer;
    } else {
        v.stackTop = v.y + 0.08f + 0.46f * v.layer;
    }

    // The falling objects on screen, and how they speed up as they fall.
    const double now = engine::Time::GameTime();
    float pulls = 0.0f;
    int pullCount = 0;
    std::erase_if(watched, [](const Watch& w) { return !w.object; });
    for (const auto& root : scene->Roots()) {
        engine::GameObject& o = *root;
        const auto* b = o.GetComponent<engine::Body>();
        if (!IsFallingKind(o) || b == nullptr || o.IsDestroyed() || !Showing(o)) {
            continue;
        }
        const engine::Vec3 p = o.GetTransform().Position();
        if (p.y - 0.5f * HeightOf(o) > viewTop || p.y + 0.5f * HeightOf(o) < viewBottom) {
            continue; // not in sight
        }
        Seen s;
        s.object = &o;
        s.bomb = o.CompareTag(tags::Bomb);
        s.bonus = o.CompareTag(tags::Bonus);
        s.x = p.x;
        s.y = p.y;
        s.fallSpeed = std::max(0.0f, -b->Velocity().y);
        v.falling.push_back(s);
        dropLeft = std::min(dropLeft, s.x);
        dropRight = std::max(dropRight, s.x);

        auto w = std::find_if(watched.begin(), watched.end(),
                              [&](const Watch& x) { return x.object == s.object; });
        if (w == watched.end()) {
            watched.push_back({s.object, now, s.fallSpeed});
        } else if (now - w->firstSeen > 0.3) {
            pulls += (s.fallSpeed - w->firstSpeed) / static_cast<float>(now - w->firstSeen);
            ++pullCount;
        }
    }
    if (pullCount > 0) {
        pull = std::max(0.0f, 0.9f * pull + 0.1f * (pulls / static_cast<float>(pullCount)));
    }
    view = std::move(v);
    return true;
}

// ---- Planning ----------------------------------------------------------------------------------

// Seconds from now until the object has fallen to `level`; negative once it is below it.
double AutoPlayer::TimeToLevel(const Seen& s, float level) const {
    const double h = s.y - level;
    const double v = s.fallSpeed;
    if (h <= 0.0) {
        return h / std::max(0.1, v);
    }
    if (pull < 1e-3f) {
        return h / std::max(0.05, v);
    }
    return (-v + std::sqrt(v * v + 2.0 * pull * h)) / pull;
}

// Seconds to walk until the drop at `to` comes down on the stack, not on the floor beside it.
double AutoPlayer::TravelTime(float from, float to) const {
    const double d = std::abs(to - from) - CatchReach;
    return d <= 0.0 ? 0.0 : StartUpSeconds + d / view.cruise;
}

// From pressing the button until the character may walk again: the stack flies into the chest.
double AutoPlayer::DepositSeconds(int load) const {
    return depositStart + depositPerObject * load;
}

float AutoPlayer::DepositSpot() const {
    return view.chestX - 0.3f;
}

// How many bombs hit the character on the path: stand at fromX until `leave`, walk to toX, stand
// there until `until` (seconds from now).
float AutoPlayer::BombRisk(float fromX, float toX, double leave, double until) const {
    float hits = 0.0f;
    const float enter = view.y + 0.1f + 0.22f; // bomb centre as it reaches the head
    const float leaveLevel = view.y - 0.5f;    // and as it reaches the ground
    const float distance = std::abs(toX - fromX);
    const float dir = toX > fromX ? 1.0f : -1.0f;
    for (const Seen& b : view.falling) {
        if (!b.bomb) {
            continue;
        }
        const double from = std::max(0.0, TimeToLevel(b, enter));
        const double to = std::min(until, TimeToLevel(b, leaveLevel));
        for (double t = from; t <= to; t += RiskStep) {
            const double walked = std::max(0.0, (t - leave - StartUpSeconds) * view.cruise);
            const float x = fromX + dir * std::min(distance, static_cast<float>(walked));
            if (std::abs(x - b.x) < BombClearance) {
                hits += 1.0f;
                break;
            }
        }
    }
    return hits;
}

struct AutoPlayer::Choice {
    float value = 0.0f;
    float firstX = 0.0f;  ///< where the first step of the plan goes
    bool deposit = false; ///< the first step is a trip to the chest
};

// The best sequence of catches and deposits from (x, t, load), by lives kept and drops caught.
AutoPlayer::Choice AutoPlayer::Plan(float x, double t, int load, uint32_t used, int depth) const {
    Choice best;
    best.firstX = x;
    best.value = -BombRisk(x, x, t, t + 1.0);
    if (depth >= MaxPlanSteps) {
        return best;
    }
    auto consider = [&](float value, float toX, bool deposit) {
        if (value > best.value) {
            best.value = value;
            best.firstX = toX;
            best.deposit = deposit;
        }
    };
    // A full stack must go into the chest; a part of one may, when that saves a drop.
    if (load + 2 >= view.capacity) {
        const float spot = DepositSpot();
        const double done = t + TravelTime(x, spot) + DepositSeconds(load);
        const Choice next = Plan(spot, done, 0, used, depth + 1);
        const float worth = load >= view.capacity ? 0.5f : 0.1f * static_cast<float>(load) / view.capacity;
        consider(worth + next.value - BombRisk(x, spot, t, done), spot, true);
        if (load >= view.capacity) {
            return best;
        }
    }
    const float level = view.stackTop + view.layer * static_cast<float>(load - view.load);
    for (size_t k = 0; k < candidates.size(); ++k) {
        if ((used & (1u << k)) != 0) {
            continue;
        }
        const Seen& s = view.falling[candidates[k]];
        const double land = TimeToLevel(s, level);
        const double walk = TravelTime(x, s.x);
        if (land <= t || (walk > 0.0 && t + walk > land - CatchSlack)) {
            continue;
        }
        // Go at once and wait under it, or wait here and arrive just in time: the safer one.
        const float early = BombRisk(x, s.x, t, land);
        const float late = early > 0.0f ? BombRisk(x, s.x, land - walk - CatchSlack, land) : early;
        const bool waitHere = late < early;
        const float worth = s.bonus ? (view.lives < 3 ? 1.3f : 0.4f) : 1.0f;
        const Choice next = Plan(s.x, land, load + 1, used | (1u << k), depth + 1);
        const float value = worth + next.value - std::min(early, late) - 0.02f * std::abs(s.x - x);
        consider(value, waitHere ? x : s.x, false);
    }
    return best;
}

// The target itself when the way there is clear of bombs; else the nearest place that is.
float AutoPlayer::SafeTarget(float target) const {
    if (BombRisk(view.x, target, 0.0, 2.0) <= 0.0f) {
        return target;
    }
    std::vector<float> places{target, view.x, view.minX, view.maxX};
    for (const Seen& b : view.falling) {
        if (b.bomb) {
            places.push_back(b.x - BombClearance - 0.12f);
            places.push_back(b.x + BombClearance + 0.12f);
        }
    }
    float best = target;
    float bestRisk = 1e9f;
    float bestDistance = 1e9f;
    for (float p : places) {
        p = std::clamp(p, view.minX, view.maxX);
        const float risk = BombRisk(view.x, p, 0.0, 2.0);
        const float distance = std::abs(p - target);
        if (risk < bestRisk || (risk == bestRisk && distance < bestDistance)) {
            best = p;
            bestRisk = risk;
            bestDistance = distance;
        }
    }
    return best;
}

float AutoPlayer::ChooseTarget(bool& deposit) {
    // The drops worth planning for: catchable ones that land soonest on the stack.
    candidates.clear();
    std::vector<std::pair<double, size_t>> order;
    for (size_t i = 0; i < view.falling.size(); ++i) {
        const Seen& s = view.falling[i];
        if (s.bomb || s.y < view.stackTop - 0.05f) {
            continue;
        }
        order.emplace_back(TimeToLevel(s, view.stackTop), i);
    }
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size() && i < MaxCandidates; ++i) {
        candidates.push_back(order[i].second);
    }
    const Choice plan = Plan(view.x, 0.0, view.load, 0, 0);
    deposit = plan.deposit;
    float target = plan.firstX;
    if (!plan.deposit && std::abs(target - view.x) < 0.01f && candidates.empty()) {
        // Nothing to catch: wait in the middle of where drops come from.
        target = view.load > 0 && view.load + 2 >= view.capacity
                     ? 0.5f * (0.5f * (dropLeft + dropRight) + DepositSpot())
                     : 0.5f * (dropLeft + dropRight);
    }
    return std::clamp(SafeTarget(target), view.minX, view.maxX);
}

// ---- Acting ------------------------------------------------------------------------------------

void AutoPlayer::Hold(engine::GameObject* button, bool down) {
    bool& holding = button == leftButton.Get() ? holdingLeft : holdingRight;
    if (button == nullptr || holding == down) {
        return;
    }
    engine::Input& input = engine::Engine::Current().GetInput();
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
    if (engine::GameObject* deposit = FindControl("DepositButton")) {
        engine::Engine::Current().GetInput().ClickControl(*deposit);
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
    if (load > 0) {
        const double took = engine::Time::GameTime() - pressed;
        depositPerObject = 0.7 * depositPerObject + 0.3 * std::max(0.0, took - depositStart) / load;
    }
}

void AutoPlayer::InLevel() {
    if (gameOverRoutine.Running()) {
        StopRoutine(gameOverRoutine); // play goes on after a continue
    }
    runOver = false;
    if (!Look()) {
        return;
    }
    if (depositRoutine.Running()) {
        Hold(leftButton.Get(), false);
        Hold(rightButton.Get(), false);
        return;
    }
    bool deposit = false;
    const float target = ChooseTarget(deposit);
    const bool wantDeposit = deposit && view.load > 0;
    if (wantDeposit && view.depositLit && !view.flying && std::abs(view.x - DepositSpot()) < 0.45f) {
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
    if (const GameManager* gm = GameManager::Instance(); level.empty() && gm != nullptr) {
        level = GameManager::LevelScene(gm->currentLevel); // no run began: the level chosen
    }
    char line[448];
    std::snprintf(line, sizeof line,
                  "autoplay: level %s, %.0f s played, %d runs ended, %s, score %s (best %s), %d deposits, "
                  "%d full-stack deposits (in %d of %d runs), %d lives lost, %d objects spawned",
                  LevelName(level).c_str(), stats.secondsPlayed, stats.runs, median,
                  engine::Locale::FormatN0(score).c_str(), engine::Locale::FormatN0(best).c_str(),
                  stats.deposits, stats.fullStackDeposits, withFull, stats.runs, stats.livesLost,
                  stats.objectsSpawned);
    return line + adPlayer.SummaryPart() + MissionsPart() +
           (steer ? AutoSignIn::SummaryPart() : std::string());
}

} // namespace game
