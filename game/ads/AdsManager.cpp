#include "game/ads/AdsManager.hpp"

#include "engine/Engine.hpp"
#include "engine/GameObject.hpp"
#include "engine/Singleton.hpp"

namespace game {

AdsManager* AdsManager::Instance() { return engine::Singleton<AdsManager>::Get(); }
void AdsManager::SetInstance(AdsManager* manager) { engine::Singleton<AdsManager>::Set(manager); }

void AdsManager::OnStart() { engine::Engine::Current().Scenes().KeepAcrossLoads(Object()); }

bool AdsManager::IsRewardedAdLoaded() { return rewardedReadyForTesting; }

void AdsManager::ShowInterstitial() { ++interstitialRequests; }

} // namespace game
