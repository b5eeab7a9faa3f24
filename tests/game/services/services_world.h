// The game scene (flow/flow_world.h), whose two service fronts talk to the desktop stand-ins of
// the two platforms, linked after the other subsystems as the app links them.
#pragma once

#include <optional>

#include "engine/services/local_game_services.h"
#include "engine/services/local_rewarded_video.h"
#include "flow/flow_world.h"
#include "game/services/ad_manager.h"
#include "game/services/google_play_service.h"
#include "game/services/services_account.h"

namespace servicestest {

// Built before the scene's runtime (a base class before FlowWorld), so it outlives it.
struct Platforms {
    std::optional<eng::LocalRewardedVideo> ads;
    std::optional<eng::LocalGameServices> services;
};

class ServicesWorld : private Platforms, public flowtest::FlowWorld {
protected:
    using Ads = eng::LocalRewardedVideo::Mode;
    using Services = eng::LocalGameServices::Mode;

    void Start(Ads ads = Ads::Watch, Services services = Services::Online) {
        Platforms::ads.emplace(ads);
        Platforms::services.emplace(services, game::ServicesCatalogue(), std::filesystem::path());
        rt.AddSubsystem(&*Platforms::ads);
        rt.AddSubsystem(&*Platforms::services);
        eng::Log::ClearLines();
        Load();
        Step();
    }
    eng::LocalRewardedVideo& ads() { return *Platforms::ads; }
    eng::LocalGameServices& platform() { return *Platforms::services; }
    static game::AdManager& adManager() { return *game::AdManager::Instance; }
    float timeScale() const { return rt.time().timeScale; }
    static const std::vector<std::string>& log() { return eng::Log::Lines(); }
};

}  // namespace servicestest
