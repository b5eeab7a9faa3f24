// The endless course generator: clones trap segments ahead of the player, places the level's
// finish line once at the target distance and removes old segments behind in batches of four.
// Each new segment clones one of its templates: `mainTrap1` and any in `moreTraps` (a new kind of
// hazard segment comes in as one more entry there; docs/course.md walks through one).
//
// A segment is an object whose centre is its position and whose children 0 and 1 are its upper
// and lower parts; the generator places them g units above and below the centre (local units,
// so c × g in the world for a segment of scale c).
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"

namespace game {

class DynamicMap : public eng::ComponentOf<DynamicMap> {
public:
    static constexpr std::string_view kTypeName = "DynamicMap";

    // The live generator of the loaded game scene.
    static inline DynamicMap* Instance = nullptr;

    eng::Ref<eng::GameObject> firstMainTrap;            // the hand-placed first segment
    eng::Ref<eng::GameObject> mainTrap1;                // template of further segments
    // More segment templates, drawn evenly with mainTrap1 for each new segment (one draw after
    // the segment's own). Empty: every segment is a mainTrap1, and no draw is made for it.
    std::vector<eng::Ref<eng::GameObject>> moreTraps;
    std::vector<eng::Ref<eng::GameObject>> listMainTrap;  // after set-up: the newest segment only
    std::vector<eng::Ref<eng::GameObject>> listDestroy;   // every segment not yet destroyed, oldest first
    eng::Ref<eng::GameObject> endGameObject;            // template of the finish line, cloned once
    eng::Ref<eng::GameObject> finishLine;               // its clone, once placed

    // The five scale types: a segment's scale and the four offsets of its parts (local units).
    static constexpr int kScaleTypes = 5;
    static constexpr std::array<float, kScaleTypes> kScale{0.5f, 0.75f, 1.0f, 1.2f, 1.5f};
    static constexpr std::array<std::array<float, 4>, kScaleTypes> kOffsets{{
        {3.0f, 5.0f, 6.0f, 9.0f},
        {2.5f, 3.5f, 4.5f, 5.5f},
        {2.5f, 3.5f, 4.5f, 5.5f},
        {2.5f, 3.3f, 4.1f, 5.0f},
        {2.2f, 2.8f, 3.4f, 4.0f},
    }};
    static constexpr float kLookahead = 3.f;   // world units short of the newest centre that add the next
    static constexpr float kEndScale = 2.5f;   // the finish line is placed as a segment of this scale
    static constexpr int kCleanUpAt = 4;       // count at which the four oldest segments go

    // A scale type other than `number`: draws from 0..4 until the result differs. The name is
    // spelt so on purpose: scripts and saved dumps use the name.
    static int DiferenceANumber(int number);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Inspect(eng::Fields& f) const override;

private:
    // Where the newest segment stands, or stood when it was last seen: a continue may destroy the
    // newest segment, and the course goes on from where it was.
    eng::Vec3 NewestPosition();

    int count = -4;               // schedules the clean-up: 4 after the seventh clone, then every fourth
    float deltaXScale1 = 1.33f;   // world units: half the length of a segment of scale 1
    float beforeScale = 1.f;      // scale of the newest segment
    int beforeTypeScale = 2;      // scale type of the newest segment
    bool onceTime = true;         // the finish line has not been placed yet
    eng::Vec3 newestAt_{};        // world position of the newest segment when last seen
};

}  // namespace game
