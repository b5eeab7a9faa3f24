// The frame loop's fixed costs: per-frame steps, routine resumes, scene loads.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace {

// Three component types with a little state each, as a scene mixes them.
struct Spinner : eng::ComponentOf<Spinner> {
    static constexpr std::string_view kTypeName = "Spinner";
    float angle = 0.f;
    void Update() override { angle += 1.5f; }
};
struct Counter : eng::ComponentOf<Counter> {
    static constexpr std::string_view kTypeName = "Counter";
    int n = 0;
    void Update() override { ++n; }
};
struct Idle : eng::ComponentOf<Idle> {
    static constexpr std::string_view kTypeName = "Idle";
    double t = 0.0;
    void Update() override { t += 0.016; }
};

// One frame of 10,000 components of mixed types, on 2,500 objects: the whole frame loop, with
// no subsystems, so what is measured is the dispatch of the per-frame steps.
void BM_Frame10kComponents(benchmark::State& state) {
    eng::Runtime rt;
    for (int i = 0; i < 2500; ++i) {
        eng::GameObject& o = rt.CreateObject("o");
        o.AddComponent<Spinner>();
        o.AddComponent<Counter>();
        o.AddComponent<Idle>();
        o.AddComponent<Spinner>();
    }
    rt.Frame(1.0 / 60.0);
    for (auto _ : state) rt.Frame(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Frame10kComponents)->Unit(benchmark::kMicrosecond);

// A plain loop of virtual calls over the same components: the anchor to compare with.
void BM_PlainVirtualCalls10k(benchmark::State& state) {
    eng::Runtime rt;
    std::vector<eng::Component*> all;
    for (int i = 0; i < 2500; ++i) {
        eng::GameObject& o = rt.CreateObject("o");
        all.push_back(&o.AddComponent<Spinner>());
        all.push_back(&o.AddComponent<Counter>());
        all.push_back(&o.AddComponent<Idle>());
        all.push_back(&o.AddComponent<Spinner>());
    }
    for (auto _ : state)
        for (eng::Component* c : all) c->Update();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlainVirtualCalls10k)->Unit(benchmark::kMicrosecond);

// Resuming 1,000 routines that each wait for the next frame.
void BM_RoutineResume(benchmark::State& state) {
    eng::Runtime rt;
    long ticks = 0;
    for (int i = 0; i < 1000; ++i) {
        eng::GameObject& o = rt.CreateObject("r");
        o.StartRoutine([](long& t) -> eng::Routine {
            for (;;) {
                co_await eng::NextFrame();
                ++t;
            }
        }(ticks));
    }
    for (auto _ : state) rt.Frame(1.0 / 60.0);
    benchmark::DoNotOptimize(ticks);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);

// Loading a scene of 300 objects (100 roots with two children each, a component on each), the
// old copy of it unloaded in the same step.
void BM_LoadScene300(benchmark::State& state) {
    eng::Runtime rt;
    rt.RegisterScene("S", 0, [](eng::Runtime& r) {
        for (int i = 0; i < 100; ++i) {
            eng::GameObject& root = r.CreateObject("root");
            root.AddComponent<Counter>();
            for (int c = 0; c < 2; ++c) {
                eng::GameObject& child = r.CreateObject("child", &root);
                child.transform().SetLocalPosition({1.f * c, 2.f, 0.f});
                child.AddComponent<Spinner>();
            }
        }
    });
    rt.LoadSceneNow("S");
    for (auto _ : state) rt.LoadSceneNow("S");
}
BENCHMARK(BM_LoadScene300)->Unit(benchmark::kMicrosecond);

// Type lookups as the physics and the game make them: a part two levels below its body's
// object asks up the hierarchy for a component of an abstract base class; every object carries
// three other components first. ComponentCast against the dynamic_cast it replaced.
struct PartBase : eng::Component {};
struct Part : eng::ComponentOf<Part, PartBase> {
    static constexpr std::string_view kTypeName = "Part";
};

template <class Lookup>
void LookUpTheHierarchy(benchmark::State& state, Lookup lookup) {
    eng::Log::SetEcho(false);
    eng::Runtime rt;
    eng::GameObject& body = rt.CreateObject("body");
    eng::GameObject& mid = rt.CreateObject("mid", &body);
    eng::GameObject& leaf = rt.CreateObject("leaf", &mid);
    for (eng::GameObject* o : {&body, &mid, &leaf}) {
        o->AddComponent<Spinner>();
        o->AddComponent<Counter>();
        o->AddComponent<Idle>();
    }
    body.AddComponent<Part>();
    for (auto _ : state) benchmark::DoNotOptimize(lookup(leaf));
}

void BM_GetComponentInParentBase(benchmark::State& state) {
    LookUpTheHierarchy(state, [](const eng::GameObject& o) { return o.GetComponentInParent<PartBase>(); });
}
BENCHMARK(BM_GetComponentInParentBase);

void BM_DynamicCastInParentBase(benchmark::State& state) {
    LookUpTheHierarchy(state, [](const eng::GameObject& o) -> PartBase* {
        for (const eng::GameObject* g = &o; g; g = g->transform().parent())
            for (const auto& c : g->components())
                if (auto* p = dynamic_cast<PartBase*>(c.get())) return p;
        return nullptr;
    });
}
BENCHMARK(BM_DynamicCastInParentBase);

}  // namespace

BENCHMARK_MAIN();
