// One thrown hook: flies to `destiny`, lays its rope (at most one node) and ties the player's
// body to the chain's last hinge; redraws the rope and stretches the rope's press box every
// frame; a press on the hook or the box cuts the rope.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/line_renderer.h"
#include "game/tuning.h"

namespace game {

class RopeScript : public eng::ComponentOf<RopeScript> {
public:
    static constexpr std::string_view kTypeName = "RopeScript";

    eng::Vec2 destiny{};                       // world point the hook flies to and stays at
    float speed = 1.f;                         // world units per frame (not per second)
    float distance = 2.f;                      // world units: rope length above which a node is laid,
                                               // and the hook-to-node spacing
    eng::Ref<eng::GameObject> nodePrefab;      // node template: a dynamic body with a hinge joint
    eng::Ref<eng::GameObject> player;          // the object tagged "Player", found at start-up
    eng::Ref<eng::GameObject> lastNode;        // end of the chain: its hinge holds the player
    eng::Ref<eng::LineRenderer> lr;            // this hook's line
private:
    int vertexCount = 2;                       // line vertices: 2, 3 once a node is laid
public:
    std::vector<eng::Ref<eng::GameObject>> Nodes;  // the chain, hook first
private:
    bool done = false;                         // the rope has been tied to the player
public:
    eng::Ref<eng::GameObject> boxColliderRope;  // child with the box that makes the rope pressable

    static constexpr float kBoxWidth = tuning::kRopeBoxWidth;
    static constexpr float kBoxOverhang = tuning::kRopeBoxOverhang;

    void Start() override;
    void Update() override;
    void OnMouseDown() override;
    void Inspect(eng::Fields& f) const override;

private:
    void CreateNode();
    void RenderLine();
    void Cut();
};

}  // namespace game
