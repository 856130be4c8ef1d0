#pragma once
// The primary ad network's entry point (stand-in): request configuration and initialisation.

#include <functional>
#include <string>
#include <vector>

namespace sdk::primaryads {

/// Child-directed treatment: how the network must treat the audience.
/// Child-directed treatment: how the network must treat the audience (Unspecified: the app does not say).
enum class TagForChildDirectedTreatment { Unspecified = -1, False = 0, True = 1 };

/// Settings that apply to every request.
struct RequestConfiguration {
    /// Whether requests are to be treated as directed at children.
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
    std::vector<std::string> testDeviceIds; ///< devices that get test ads; "SIMULATOR" covers emulators

    /// Builds configurations step by step.
    class Builder;
};

class RequestConfiguration::Builder {
public:
    /// Sets the child-directed treatment.
    Builder& SetTagForChildDirectedTreatment(TagForChildDirectedTreatment tag) {
        configuration.tagForChildDirectedTreatment = tag;
        return *this;
    }
    /// Replaces the test-device list.
    Builder& SetTestDeviceIds(std::vector<std::string> ids) {
        configuration.testDeviceIds = std::move(ids);
        return *this;
    }
    /// A copy of the configuration built so far.
    RequestConfiguration build() const { return configuration; }

private:
    RequestConfiguration configuration;
};

/// Passed to the initialisation callback.
struct InitializationStatus {
    bool ready = true; ///< the stand-in always starts
};

/// Static service; its state is the process's. Main thread only.
class MobileAds final {
public:
    /// Static service only.
    MobileAds() = delete;

    /// The emulator's name in the test-device list; this desktop counts as one.
    static constexpr const char* SimulatorId = "SIMULATOR";

    /// Replaces the configuration every later request uses.
    static void SetRequestConfiguration(const RequestConfiguration& configuration);
    /// The configuration in use; the reference stays valid, its value changes with the next set or Reset.
    static const RequestConfiguration& GetRequestConfiguration();
    /// Starts the SDK; `done` runs on the main thread once it has started (after the network's latency).
    static void Initialize(std::function<void(const InitializationStatus&)> done);
    /// True once initialisation has completed.
    static bool Initialized();
    /// True when ads for this device are test ads (the test-device list names it).
    static bool ServesTestAds();
    /// Forgets configuration and initialisation (between tests); initialisations on their way are dropped.
    static void Reset();
};

} // namespace sdk::primaryads
