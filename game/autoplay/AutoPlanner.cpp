#include "game/autoplay/AutoPlanner.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace game {

namespace {
constexpr float CatchSlack = 0.05f;     // seconds to spare when reaching a drop
constexpr float StartUpSeconds = 0.06f; // getting going from a stand
constexpr double RiskStep = 0.03;       // seconds between the checks of a path against a bomb
} // namespace

// Seconds from now until the object has fallen to `level`; negative once it is below it.
double AutoPlanner::TimeToLevel(const Drop& s, float level) const {
    const double h = s.y - level;
    const double v = s.fallSpeed;
    if (h <= 0.0) {
        return h / std::max(0.1, v);
    }
    const double pull = view->pull;
    if (view->pull < 1e-3f) {
        return h / std::max(0.05, v);
    }
    return (-v + std::sqrt(v * v + 2.0 * pull * h)) / pull;
}

// Seconds to walk until the drop at `to` comes down on the stack, not on the floor beside it.
double AutoPlanner::TravelTime(float from, float to) const {
    const double d = std::abs(to - from) - catchReach;
    return d <= 0.0 ? 0.0 : StartUpSeconds + d / view->cruise;
}

// From pressing the button until the character may walk again: the stack flies into the chest.
double AutoPlanner::DepositSeconds(int load) const {
    return depositStart + depositPerObject * load;
}

float AutoPlanner::DepositSpot(const Snapshot& view) const {
    return view.chestX - depositOffset;
}

void AutoPlanner::LearnDeposit(int load, double seconds) {
    if (load > 0) {
        depositPerObject = 0.7 * depositPerObject + 0.3 * std::max(0.0, seconds - depositStart) / load;
    }
}

void AutoPlanner::SetSkill(const AutoSkill& skill) {
    planSteps = std::max(1, skill.planSteps);
    maxCandidates = std::clamp<size_t>(skill.candidates, 1, 32); // a bit each in the plan's mask
    bombClearance = skill.bombClearance;
    catchReach = skill.catchReach;
    depositShort = std::max(0, skill.depositShort);
    roomWorth = skill.roomWorth;
    depositOffset = skill.depositOffset;
}

// How many bombs hit the character on the path: stand at fromX until `leave`, walk to toX, stand
// there until `until` (seconds from now).
float AutoPlanner::BombRisk(float fromX, float toX, double leave, double until) const {
    float hits = 0.0f;
    const float enter = view->y + 0.1f + 0.22f; // bomb centre as it reaches the head
    const float leaveLevel = view->y - 0.5f;    // and as it reaches the ground
    const float distance = std::abs(toX - fromX);
    const float dir = toX > fromX ? 1.0f : -1.0f;
    for (const Drop& b : view->falling) {
        if (!b.bomb) {
            continue;
        }
        const double from = std::max(0.0, TimeToLevel(b, enter));
        const double to = std::min(until, TimeToLevel(b, leaveLevel));
        for (double t = from; t <= to; t += RiskStep) {
            const double walked = std::max(0.0, (t - leave - StartUpSeconds) * view->cruise);
            const float x = fromX + dir * std::min(distance, static_cast<float>(walked));
            if (std::abs(x - b.x) < bombClearance) {
                hits += 1.0f;
                break;
            }
        }
    }
    return hits;
}

struct AutoPlanner::Choice {
    float value = 0.0f;
    float firstX = 0.0f;  ///< where the first step of the plan goes
    bool deposit = false; ///< the first step is a trip to the chest
};

// The best sequence of catches and deposits from (x, t, load), by lives kept and drops caught.
AutoPlanner::Choice AutoPlanner::Plan(float x, double t, int load, uint32_t used, int depth) const {
    Choice best;
    best.firstX = x;
    best.value = -BombRisk(x, x, t, t + 1.0);
    if (depth >= planSteps) {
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
    if (load > 0 && load + depositShort >= view->capacity) {
        const float spot = DepositSpot(*view);
        const double done = t + TravelTime(x, spot) + DepositSeconds(load);
        const Choice next = Plan(spot, done, 0, used, depth + 1);
        const float worth =
            (load >= view->capacity ? 0.5f : 0.1f * static_cast<float>(load) / view->capacity) +
            roomWorth * static_cast<float>(load);
        consider(worth + next.value - BombRisk(x, spot, t, done), spot, true);
        if (load >= view->capacity) {
            return best;
        }
    }
    const float level = view->stackTop + view->layer * static_cast<float>(load - view->load);
    for (size_t k = 0; k < candidates.size(); ++k) {
        if ((used & (1u << k)) != 0) {
            continue;
        }
        const Drop& s = view->falling[candidates[k]];
        const double land = TimeToLevel(s, level);
        const double walk = TravelTime(x, s.x);
        if (land <= t || (walk > 0.0 && t + walk > land - CatchSlack)) {
            continue;
        }
        // Go at once and wait under it, or wait here and arrive just in time: the safer one.
        const float early = BombRisk(x, s.x, t, land);
        const float late = early > 0.0f ? BombRisk(x, s.x, land - walk - CatchSlack, land) : early;
        const bool waitHere = late < early;
        const float worth = s.bonus ? (view->lives < 3 ? 1.3f : 0.4f) : 1.0f;
        const Choice next = Plan(s.x, land, load + 1, used | (1u << k), depth + 1);
        const float value = worth + next.value - std::min(early, late) - 0.02f * std::abs(s.x - x);
        consider(value, waitHere ? x : s.x, false);
    }
    return best;
}

// The target itself when the way there is clear of bombs; else the nearest place that is.
float AutoPlanner::SafeTarget(float target) const {
    if (BombRisk(view->x, target, 0.0, 2.0) <= 0.0f) {
        return target;
    }
    std::vector<float> places{target, view->x, view->minX, view->maxX};
    for (const Drop& b : view->falling) {
        if (b.bomb) {
            places.push_back(b.x - bombClearance - 0.12f);
            places.push_back(b.x + bombClearance + 0.12f);
        }
    }
    float best = target;
    float bestRisk = 1e9f;
    float bestDistance = 1e9f;
    for (float p : places) {
        p = std::clamp(p, view->minX, view->maxX);
        const float risk = BombRisk(view->x, p, 0.0, 2.0);
        const float distance = std::abs(p - target);
        if (risk < bestRisk || (risk == bestRisk && distance < bestDistance)) {
            best = p;
            bestRisk = risk;
            bestDistance = distance;
        }
    }
    return best;
}

AutoPlanner::Decision AutoPlanner::Decide(const Snapshot& seen) {
    view = &seen;
    // The drops worth planning for: catchable ones that land soonest on the stack.
    candidates.clear();
    std::vector<std::pair<double, size_t>> order;
    for (size_t i = 0; i < view->falling.size(); ++i) {
        const Drop& s = view->falling[i];
        if (s.bomb || s.y < view->stackTop - 0.05f) {
            continue;
        }
        order.emplace_back(TimeToLevel(s, view->stackTop), i);
    }
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size() && i < maxCandidates; ++i) {
        candidates.push_back(order[i].second);
    }
    const Choice plan = Plan(view->x, 0.0, view->load, 0, 0);
    Decision decision;
    decision.deposit = plan.deposit;
    float target = plan.firstX;
    if (!plan.deposit && std::abs(target - view->x) < 0.01f && candidates.empty()) {
        // Nothing to catch: wait in the middle of where drops come from.
        target = view->load > 0 && view->load + 2 >= view->capacity
                     ? 0.5f * (0.5f * (view->dropLeft + view->dropRight) + DepositSpot(*view))
                     : 0.5f * (view->dropLeft + view->dropRight);
    }
    decision.target = std::clamp(SafeTarget(target), view->minX, view->maxX);
    view = nullptr;
    return decision;
}

} // namespace game
