#pragma once
// The secondary ad network (stand-in). Advertisements are served by placement: each placement
// becomes ready on its own, is shown by name and reports how the show ended. Every listener call
// comes on the main thread, one frame or more after the event.

#include <string>
#include <vector>

namespace sdk::secondaryads {

/// How a shown advertisement ended.
/// Failed: nothing was shown; Skipped: closed before its end; Finished: watched to its end.
enum class ShowResult { Failed, Skipped, Finished };

/// Receives the network's reports; the four operations in the SDK's order.
class IAdsListener {
public:
    /// Remove the listener (Advertisement::RemoveListener) before it goes.
    virtual ~IAdsListener() = default;
    /// A placement has an advertisement ready.
    virtual void OnAdsReady(const std::string& placementId) = 0;
    /// Something went wrong (loading, showing, an unknown placement).
    virtual void OnAdsDidError(const std::string& message) = 0;
    /// A placement's advertisement started showing.
    virtual void OnAdsDidStart(const std::string& placementId) = 0;
    /// A placement's advertisement ended: finished (watched to the end), skipped (closed early) or failed.
    virtual void OnAdsDidFinish(const std::string& placementId, ShowResult result) = 0;
};

/// Static service; its state is the process's. Main thread only.
class Advertisement final {
public:
    /// Static service only.
    Advertisement() = delete;

    /// Adds a listener (not owned; remove it before it goes). Null or already added: nothing.
    static void AddListener(IAdsListener* listener);
    /// Removes a listener; it hears nothing more, even of reports already on their way.
    static void RemoveListener(IAdsListener* listener);
    /// Starts the SDK for a game; the placements of the game's settings start loading once it has
    /// started. A placement asked about later starts loading then.
    /// `testMode` marks every advertisement as a test ad; the game id is not checked.
    static void Initialize(const std::string& gameId, bool testMode);
    /// True once the SDK has started (after the network's latency).
    static bool IsInitialized();
    /// True when the placement has an advertisement ready to show; asking about a new placement starts
    /// loading it.
    static bool IsReady(const std::string& placementId);
    /// Shows the placement's advertisement; a placement that is not ready reports an error and a failed
    /// show. After a show that started or failed on a ready placement, the placement loads again.
    static void Show(const std::string& placementId);
    /// Forgets listeners, placements and initialisation (between tests).
    static void Reset();
};

} // namespace sdk::secondaryads
