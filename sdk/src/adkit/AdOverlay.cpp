#include "sdk/adkit/AdOverlay.hpp"

#include "common/ModalLayer.hpp"
#include "common/UiKit.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/MainThreadQueue.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "sdk/adkit/AdWorker.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sdk::adkit {

namespace {
constexpr engine::Color MarkYellow{1.0f, 0.82f, 0.1f, 1.0f};
constexpr engine::Color Dark{0.1f, 0.08f, 0.14f, 1.0f};
constexpr engine::Color Light{1.0f, 1.0f, 1.0f, 1.0f};

// The house ads the stand-in networks take turns with: our own art and a line for each.
struct HouseAd {
    const char* art;
    const char* headline;
};
constexpr HouseAd HouseAds[] = {
    {"sdk/house_ad_winter.svg", engine::TrLater("Snow is falling on the crates: play the Winter level!")},
    {"sdk/house_ad_friends.svg", engine::TrLater("New friends to carry your stack: unlock them with gold!")},
};
unsigned nextHouseAd = 0; // main thread only

// The layer's parts, in reference pixels (the art and the close button; the backdrop fills the window).
constexpr engine::Vec2 ArtSize{1040.0f, 520.0f};
constexpr engine::Vec2 CloseSize{86.0f, 86.0f}; // a fingertip on a phone
// One opaque colour: the renderer fills it unblended, and it needs no picture held in memory.
constexpr engine::Color Backdrop{0.07f, 0.06f, 0.12f, 1.0f};
constexpr const char* CloseArt = "sdk/close.svg";
const void* preparedFor = nullptr; // the renderer, window size and house ad the art was last prepared for
int preparedWidth = 0;             // (main thread only)
int preparedHeight = 0;
unsigned preparedAd = ~0u;

using common::Ui;

engine::Label& Text(engine::GameObject& ui, const std::string& text, float size, engine::Color color) {
    ui.GetComponent<engine::UiElement>()->raycastTarget = false;
    auto& label = ui.AddComponent<engine::Label>(text, size);
    label.color = color;
    return label;
}
} // namespace

AdOverlay& AdOverlay::Open(const AdContent& content, std::function<void(bool)> onClosed) {
    // A press anywhere lands on the advertisement, never on the game; the sound waits meanwhile.
    common::ModalLayer& layer = common::ModalLayer::Open(ObjectName);
    engine::GameObject& root = layer.Object();
    auto& backdrop = root.AddComponent<engine::Image>();
    backdrop.color = Backdrop;
    backdrop.preserveAspect = false;

    const HouseAd& ad = HouseAds[nextHouseAd++ % std::size(HouseAds)];
    // A bar across the top for the marks, the countdown and the close button, the headline below it.
    engine::GameObject& art = Ui(root, "Art", {0.5f, 0.5f}, {0.0f, -40.0f}, ArtSize);
    // Its picture waits on disk (or is being made): the first frames show the rest of the layer
    // rather than stall on reading it back.
    art.AddComponent<engine::Image>(ad.art).waitForPicture = false;
    art.GetComponent<engine::UiElement>()->raycastTarget = false;
    Text(Ui(root, "Headline", {0.5f, 1.0f}, {0.0f, -108.0f}, {1000.0f, 50.0f}), engine::Tr(ad.headline),
         36.0f, Light);

    // The marks grow with their words ("Ad" is longer in most languages), from the top left corner on.
    engine::TextMetrics& metrics = engine::Engine::Current().Metrics();
    const std::string adWord = engine::Tr("Ad");
    const float markWidth = std::max(84.0f, metrics.Width(adWord, 32.0f) + 24.0f);
    engine::GameObject& mark =
        Ui(root, "AdMark", {0.0f, 1.0f}, {20.0f + markWidth * 0.5f, -40.0f}, {markWidth, 46.0f});
    auto& markBack = mark.AddComponent<engine::Image>();
    markBack.color = MarkYellow;
    markBack.preserveAspect = false;
    mark.GetComponent<engine::UiElement>()->raycastTarget = false;
    Text(Ui(mark, "Text", {0.5f, 0.5f}, {0.0f, 1.0f}, {markWidth, 46.0f}), adWord, 32.0f, Dark).outline = {
        0, 0, 0, 0};
    if (content.testAd) {
        const std::string testWord = engine::Tr("test ad");
        const float testWidth = std::max(160.0f, metrics.OutlinedWidth(testWord, 26.0f) + 8.0f);
        Text(Ui(root, "TestMark", {0.0f, 1.0f}, {markWidth + 28.0f + testWidth * 0.5f, -40.0f},
                {testWidth, 40.0f}),
             testWord, 26.0f, MarkYellow);
    }

    if (!content.network.empty()) {
        Text(Ui(root, "Network", {0.0f, 0.0f}, {200.0f, 28.0f}, {360.0f, 32.0f}),
             engine::Fill(engine::Tr("ads by {0}"), {content.network}), 22.0f, {0.75f, 0.75f, 0.85f, 1.0f})
            .align = engine::TextAlign::Left;
    }

    auto* self = &root.AddComponent<AdOverlay>();
    self->content = content;
    self->onClosed = std::move(onClosed);
    self->countdown =
        &Text(Ui(root, "Countdown", {1.0f, 1.0f}, {-290.0f, -40.0f}, {330.0f, 46.0f}), "", 30.0f, Light);
    self->countdown->align = engine::TextAlign::Right;

    engine::GameObject& close = Ui(root, CloseButtonName, {1.0f, 1.0f}, {-62.0f, -50.0f}, CloseSize);
    close.AddComponent<engine::Image>(CloseArt);
    close.AddComponent<engine::Button>([h = engine::Handle<AdOverlay>(self)] {
        if (AdOverlay* o = h.Get()) {
            o->Close();
        }
    });
    close.SetActive(false);
    self->closeButton = &close;

    self->layer = &layer;
    self->Refresh();
    return *self;
}

void AdOverlay::PrepareAhead() {
    engine::Engine& engine = engine::Engine::Current();
    engine::Renderer& renderer = engine.GetRenderer();
    // Only the house ad that shows next: the others are drawn when their turn comes.
    const unsigned next = nextHouseAd % std::size(HouseAds);
    if (engine.Headless() || (&renderer == preparedFor && renderer.Width() == preparedWidth &&
                              renderer.Height() == preparedHeight && next == preparedAd)) {
        return;
    }
    preparedFor = &renderer;
    preparedWidth = renderer.Width();
    preparedHeight = renderer.Height();
    preparedAd = next;
    const float scale = engine::CanvasMetrics::Scale(preparedWidth, preparedHeight);
    auto px = [scale](float v) { return static_cast<int>(std::lround(v * scale)); };
    struct Job {
        std::string asset;
        int w, h;
    };
    const std::vector<Job> jobs{{CloseArt, px(CloseSize.x), px(CloseSize.y)},
                                {HouseAds[next].art, px(ArtSize.x), px(ArtSize.y)}};
    // With a disk cache of rasters the art waits there, so the menu does not carry it in memory;
    // the show's first frame reads it back.
    AdWorker::After(0.0, [jobs, folder = renderer.RasterCacheFolder()] {
        for (const Job& j : jobs) {
            if (engine::Renderer::PrepareOnDisk(folder, j.asset, j.w, j.h)) {
                continue;
            }
            // Freed with the last copy of the callback, whether it ran or the engine dropped it.
            std::shared_ptr<SDL_Surface> raster(engine::Renderer::Rasterise(j.asset, j.w, j.h),
                                                SDL_FreeSurface);
            engine::MainThreadQueue::Post([j, raster] {
                if (engine::Engine::HasCurrent()) {
                    engine::Engine::Current().GetRenderer().Adopt(j.asset, j.w, j.h, raster.get());
                }
            });
        }
    });
}

AdOverlay* AdOverlay::Showing() {
    for (const auto& root : Scenes().Persistent().Roots()) {
        if (root->IsDestroyed()) {
            continue;
        }
        if (auto* o = root->GetComponent<AdOverlay>(); o != nullptr && !o->closed) {
            return o;
        }
    }
    return nullptr;
}

bool AdOverlay::CloseVisible() const {
    return elapsed >= content.closeAfter || WatchedToEnd();
}

double AdOverlay::Remaining() const {
    return std::max(0.0, content.length - elapsed);
}

engine::GameObject* AdOverlay::CloseButton() const {
    return closeButton.Get();
}

void AdOverlay::Close() {
    if (closed || !CloseVisible()) {
        return;
    }
    closed = true;
    if (common::ModalLayer* l = layer.Get()) {
        l->Close(); // the sound goes on again
    }
    if (onClosed) {
        auto done = std::move(onClosed);
        done(WatchedToEnd());
    }
}

void AdOverlay::OnUpdate() {
    if (closed) {
        return;
    }
    elapsed += engine::Time::UnscaledDeltaTime();
    // The back key closes it once the close button shows, as on a phone.
    if (CloseVisible() && GetInput().WasPressed(engine::Key::Escape)) {
        Close();
        return;
    }
    Refresh();
}

void AdOverlay::Refresh() {
    if (engine::GameObject* close = closeButton.Get();
        close != nullptr && CloseVisible() != close->ActiveSelf()) {
        close->SetActive(CloseVisible());
    }
    engine::Label* label = countdown.Get();
    if (label == nullptr) {
        return;
    }
    const int seconds = static_cast<int>(std::ceil(Remaining()));
    if (content.rewarded) {
        label->text = WatchedToEnd() ? engine::Tr("Reward earned")
                                     : engine::Fill(engine::Tr("Reward in {0} s"), {std::to_string(seconds)});
    } else {
        label->text = WatchedToEnd() ? "" : std::to_string(seconds);
    }
}

void AdOverlay::OnDestroyed() {
    // Gone without a close (the program ends): the layer lets the sound go on by itself.
    closed = true;
}

} // namespace sdk::adkit
