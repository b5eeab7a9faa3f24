/*
 * Keeps scene objects in a table of reusable slots and drives them through frames, from Awake to
 * OnDestroy. Creation is split by buildDepth_: while a clone or scene build is open, new objects
 * are only listed in deferredAwake_, and their handlers run once the outermost level closes.
 * Removal is split too: requests set marks and fill queues, and Sweep later runs the handlers,
 * tells the subsystems, purges the raw-pointer lists and frees the memory. Frame ties these
 * together with the routines, whose waits are measured against time_. Handlers can re-enter much
 * of this, so flags are set before handlers are called and growing lists are walked by index or
 * swapped out first.
 */
#include "engine/core/runtime.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "engine/core/log.h"
#include "engine/store/store.h"

namespace eng {

namespace {
Runtime* g_current = nullptr;

// Template id → clone id, sorted by template id, alive only while Runtime::Clone copies components.
thread_local const std::vector<std::pair<uint64_t, ObjectId>>* g_cloneMap = nullptr;

// Packs an id into one sortable number, index in the high half: index 2, generation 3 gives 2 ×
// 2^32 + 3. Two occupants of the same slot differ in generation and so get different keys.
uint64_t Key(ObjectId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }

// Time comparisons allow for the rounding of summed frame times (180 × 1/60 may fall short of 3).
constexpr double kTimeSlack = 1e-9;
}  // namespace

namespace detail {
// Redirects an id that points into the hierarchy being cloned to its copy, by binary search in the
// sorted map. Outside a clone, or for an id that is not part of the source hierarchy, it returns
// false and leaves the id as it was.
bool RemapForClone(ObjectId& id) {
    if (!g_cloneMap) return false;
    const uint64_t key = Key(id);
    auto it = std::lower_bound(g_cloneMap->begin(), g_cloneMap->end(), key,
                               [](const std::pair<uint64_t, ObjectId>& e, uint64_t k) { return e.first < k; });
    if (it == g_cloneMap->end() || it->first != key) return false;
    id = it->second;
    return true;
}

void BeginWait(RoutineWait& w, RoutineWait::Kind kind, double seconds) {
    Runtime* rt = Runtime::Current();
    assert(rt && "routines wait on a live runtime");
    w.kind = kind;
    // The frame is recorded even for timed waits: ResumeRoutines demands a later one, so a wait of
    // 0 seconds still lasts until the next frame.
    w.frame = rt->time().frameCount;
    // The deadline is absolute, on the clock that fits the kind: WaitForSeconds(3) begun at game
    // time 10 is over at 13. For NextFrame the value is set but not consulted.
    w.until = kind == RoutineWait::Kind::RealSeconds ? rt->time().realtime + seconds : rt->time().time + seconds;
}
}  // namespace detail

// Runtimes nest like a stack: each remembers the one that was current before it, and its
// destructor makes that one current again.
Runtime::Runtime() : previous_(g_current) { g_current = this; }

Subsystem::~Subsystem() {
    // runtime_ is null when the subsystem was never added or its runtime went first; the runtime's
    // destructor clears it for that case.
    if (runtime_) runtime_->RemoveSubsystem(this);
}

Runtime::~Runtime() {
    // Everything goes as in a scene unload, OnDestroy included, so class-wide instances are
    // cleared; subsystems still linked hear of every removal.
    g_current = this;
    // Coroutine frames go before the objects, so the destructors of their locals run while the
    // components still exist.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Marking the roots is enough, as MarkDestroy descends to the children. Templates are included
    // here.
    for (auto& s : slots_)
        if (s.object && s.object->transform_.parent_.null()) MarkDestroy(*s.object);
    Sweep();
    for (auto& r : routines_)  // started by an OnDestroy
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Cuts the back link, so that a subsystem destroyed later does not call into a runtime that is
    // gone.
    for (Subsystem* s : subsystems_) s->runtime_ = nullptr;
    subsystems_.clear();
    subsystemCache_.clear();
    slots_.clear();
    g_current = previous_;
}

Runtime* Runtime::Current() { return g_current; }

// ---------------------------------------------------------------------------------------------
// objects

GameObject& Runtime::NewObject(std::string name, GameObject* parent, bool asTemplate) {
    // Takes the most recently freed slot if there is one and grows the table otherwise. Slot order
    // is therefore not creation order, which is why lookups compare seq_.
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    // The generation comes from the slot, which FreeObject has advanced, so an id kept for the
    // former occupant differs from this one.
    const ObjectId id{index, slot.generation};
    slot.object.reset(new GameObject(*this, id, std::move(name)));
    GameObject& o = *slot.object;
    o.seq_ = nextOrder_++;
    // Anything placed under a template becomes a template too, so a whole prefab hierarchy stays
    // inert.
    o.template_ = asTemplate || (parent && parent->template_);
    if (parent) {
        o.transform_.parent_ = parent->id();
        o.transform_.parentObject_ = parent;
        parent->transform_.children_.push_back(id);
        o.hierarchyActive_ = parent->hierarchyActive_;
    }
    ++liveObjects_;
    // While a build is open the object only queues here; Clone or RunLoad awakens it when the
    // outermost build closes.
    if (buildDepth_ > 0) deferredAwake_.push_back(id);
    return o;
}

GameObject& Runtime::CreateObject(std::string name, GameObject* parent) {
    return NewObject(std::move(name), parent, false);
}

GameObject& Runtime::CreateTemplate(std::string name) { return NewObject(std::move(name), nullptr, true); }

int& Runtime::TypeCount(const Component& c) {
    // A class without a node of its own shares its base's: such a node names no single class.
    if (!c.type_ || c.type_->info != &typeid(c)) return typeCounts_[std::type_index(typeid(c))];
    // The first component of a class hashes its type name and stores the address of its count;
    // later ones find it by node. The address stays valid because unordered_map does not move its
    // elements when it grows.
    auto [it, fresh] = typeCountOfNode_.try_emplace(c.type_, nullptr);
    if (fresh) it->second = &typeCounts_[std::type_index(typeid(c))];
    return *it->second;
}

// Enters a freshly attached component into the runtime's lists and counts, then awakens its object
// at once or queues it. order_ grows with each attachment and the lists are appended to, so they
// stay sorted by order_, which Sweep's binary search needs.
void Runtime::ComponentAttached(GameObject& o, Component& c) {
    c.order_ = nextOrder_++;
    c.awoken_ = c.started_ = c.onEnableCalled_ = c.dying_ = false;
    if (o.template_) return;  // a template's components only wait to be copied
    updateOrder_.push_back(&c);
    // A component without a type node is listed as well, since nothing tells whether its class has
    // an Update.
    if (!c.type_ || c.type_->updates) updaters_.push_back(&c);
    c.typeCount_ = &TypeCount(c);
    ++*c.typeCount_;
    for (Subsystem* s : subsystems_) s->OnComponentAdded(c);
    if (buildDepth_ > 0) {
        // This may list the same object several times, once from NewObject and once per component.
        // That is harmless, because Awaken skips the handlers that have already run.
        deferredAwake_.push_back(o.id());
    } else if (o.activeInHierarchy()) {
        Awaken(o);
    }
}

// Brings each component of an active object as far as it can go: Awake once, OnEnable if enabled,
// then the queue for Start. It can be called again at any time; the flags make it pick up where it
// stopped.
void Runtime::Awaken(GameObject& o) {
    // Awake may add components or deactivate the object: index, and re-check.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (!c || c->dying_) continue;
        if (!c->awoken_) {
            // Set before the call: an Awake that adds a component re-enters Awaken for this
            // object, and would otherwise be called a second time.
            c->awoken_ = true;
            c->Awake();
        }
        // An Awake that switched its object off ends the walk. The remaining components get their
        // turn when ActiveChanged sees the object become active again.
        if (!o.activeInHierarchy()) return;
        if (c->enabled_ && !c->onEnableCalled_) {
            c->onEnableCalled_ = true;
            c->OnEnable();
        }
        // A component can be queued twice, for example when its object gains another component
        // before the first has started. Frame checks started_, so Start still runs once.
        if (c->enabled_ && !c->started_) pendingStart_.push_back(c);
    }
}

void Runtime::ActiveChanged(GameObject& o) {
    GameObject* parent = o.transform_.parent();
    const bool parentActive = parent ? parent->hierarchyActive_ : true;
    const bool now = o.active_ && parentActive;
    // No flip here means none below, since children depend on this object only through
    // hierarchyActive_. Switching off a child of an inactive parent therefore ends at this line.
    if (now == o.hierarchyActive_) return;
    o.hierarchyActive_ = now;
    for (auto& c : o.components_)
        if (c) c->RefreshUpdatable();
    if (!o.template_) {
        for (Subsystem* s : subsystems_) s->OnActiveChanged(o, now);
        // No handlers run while a build is open; objects that end up active are awakened from
        // deferredAwake_ afterwards.
        if (buildDepth_ == 0) {
            if (now) {
                Awaken(o);
            } else {
                for (auto& c : o.components_)
                    if (c && c->awoken_ && c->onEnableCalled_) {
                        // Cleared first, so neither a nested deactivation nor the sweep calls
                        // OnDisable again without an OnEnable in between.
                        c->onEnableCalled_ = false;
                        c->OnDisable();
                    }
                StopRoutines(o);
            }
        }
    }
    // Walked by index with the size read anew each time, because the handlers above, or those of a
    // child, may add children.
    for (size_t i = 0; i < o.transform_.children_.size(); ++i)
        if (GameObject* child = Resolve(o.transform_.children_[i])) ActiveChanged(*child);
}

GameObject& Runtime::Clone(const GameObject& source) {
    GameObject& c = Clone(source, source.transform().position(), source.transform().rotation(), nullptr);
    c.transform_.SetLocalPosition(source.transform_.localPosition_);
    c.transform_.SetLocalRotation(source.transform_.localRotation_);
    return c;
}

GameObject& Runtime::Clone(const GameObject& source, Vec3 position, float rotationDegrees, GameObject* parent) {
    // The lists are the runtime's, lent out while this clone runs (a clone made by an Awake below
    // finds them empty): a clone allocates for its objects and components only.
    CloneLists lists = std::move(cloneLists_);
    auto& map = lists.map;
    auto& pairs = lists.pairs;
    map.clear();
    pairs.clear();
    // Holds back the Awake of everything created below until the copy is complete, so that no
    // handler sees a half-built hierarchy.
    ++buildDepth_;

    // Pass 1: the hierarchy, so that every reference into it can be remapped in pass 2.
    auto copyTree = [&](auto& self, const GameObject& src, GameObject* dstParent) -> GameObject& {
        GameObject& dst = NewObject(src.name, dstParent, false);
        dst.tag = src.tag;
        dst.active_ = src.active_;
        // NewObject took over the parent's state alone; the source's own active flag has to be
        // combined with it. An inactive source under an active parent gives an inactive copy.
        dst.hierarchyActive_ = src.active_ && (dstParent ? dstParent->hierarchyActive_ : true);
        dst.transform_.localPosition_ = src.transform_.localPosition_;
        dst.transform_.localRotation_ = src.transform_.localRotation_;
        dst.transform_.localScale_ = src.transform_.localScale_;
        map.emplace_back(Key(src.id()), dst.id());
        pairs.emplace_back(&src, &dst);
        dst.components_.reserve(src.components_.size());  // filled in pass 2: no regrowth
        dst.transform_.children_.reserve(src.transform_.children_.size());
        for (ObjectId childId : src.transform_.children_)
            if (GameObject* child = Resolve(childId)) self(self, *child, &dst);
        return dst;
    };
    GameObject& root = copyTree(copyTree, source, parent);
    root.name += "(Clone)";
    // The position and rotation asked for are in world space. Under a parent they go through the
    // setters, while for a root local and world space are the same and the fields can be written
    // directly.
    if (parent) {
        root.transform_.SetPosition(position);
        root.transform_.SetRotation(rotationDegrees);
    } else {
        root.transform_.localPosition_ = position;
        root.transform_.localRotation_ = rotationDegrees;
        root.transform_.Touched();
    }

    // Pass 2: components, copied with the remapping active.
    std::sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    g_cloneMap = &map;
    detail::g_cloning = true;
    for (auto& [src, dst] : pairs)
        for (const auto& comp : src->components_) {
            if (!comp) continue;
            std::unique_ptr<Component> copy = comp->CloneComponent();
            dst->Attach(std::move(copy));
        }
    // The remapping has to end before any handler runs: with the map still set, an id of the
    // source looked up in an Awake would be turned into the copy's.
    detail::g_cloning = false;
    g_cloneMap = nullptr;

    --buildDepth_;
    // Only the outermost build awakens. A clone made by a scene builder leaves its ids in
    // deferredAwake_ for RunLoad.
    if (buildDepth_ == 0) {
        std::vector<ObjectId> ids = std::move(lists.awaken);
        ids.clear();
        // The swap takes the ids out and leaves deferredAwake_ with the empty kept buffer, ready
        // for clones made by the handlers below.
        ids.swap(deferredAwake_);
        // Given back before the handlers run, so that a clone made inside an Awake can use the map
        // and pairs buffers.
        cloneLists_ = std::move(lists);
        for (ObjectId id : ids)
            if (GameObject* o = Resolve(id); o && o->activeInHierarchy()) Awaken(*o);
        // A nested clone may have left a buffer of its own here; the larger of the two is kept, so
        // a capacity of 64 replaces one of 8.
        if (cloneLists_.awaken.capacity() < ids.capacity()) {
            ids.clear();
            cloneLists_.awaken = std::move(ids);
        }
    } else {
        cloneLists_ = std::move(lists);
    }
    return root;
}

void Runtime::Destroy(GameObject& o, double delaySeconds) {
    if (delaySeconds > 0.0) {
        // Stores the id rather than a pointer, as the object may be gone before its time comes;
        // Frame then finds nothing to resolve and drops the entry.
        delayed_.push_back({o.id(), time_.time + delaySeconds});
        return;
    }
    MarkDestroy(o);
}

void Runtime::MarkDestroy(GameObject& o) {
    // The flag keeps an id from being queued twice, for instance when a child is destroyed on its
    // own and then with its parent. A parent marked first stands ahead of its children in the
    // queue, so its OnDestroy runs first.
    if (o.destroyPending_) return;
    o.destroyPending_ = true;
    pendingDestroy_.push_back(o.id());
    for (ObjectId childId : o.transform_.children_)
        if (GameObject* child = Resolve(childId)) MarkDestroy(*child);
}

void Runtime::KeepAcrossLoads(GameObject& root) {
    if (root.transform_.parent()) {
        Log::Diagnostic("KeepAcrossLoads works on root objects only: " + root.path());
        return;
    }
    // RunLoad tests this flag on roots alone; the children survive because their root is not
    // marked.
    root.keepAcrossLoads_ = true;
}

GameObject* Runtime::Find(std::string_view name) const {
    GameObject* best = nullptr;
    for (const auto& s : slots_)
        if (s.object && !s.object->template_ && !s.object->destroyPending_ && s.object->activeInHierarchy() &&
            s.object->name == name)
            if (!best || s.object->seq_ < best->seq_) best = s.object.get();
    return best;
}

GameObject* Runtime::FindWithTag(std::string_view tag) const {
    GameObject* best = nullptr;
    // The tag first: it turns away nearly every object (most are "Untagged").
    for (const auto& s : slots_)
        if (s.object && s.object->tag == tag && !s.object->template_ && !s.object->destroyPending_ &&
            s.object->activeInHierarchy())
            if (!best || s.object->seq_ < best->seq_) best = s.object.get();
    return best;
}

// Walks the names one level at a time: "A/B/C" picks root A, then its child B, then C. Only the
// first root with a matching name is followed, and a missing step gives null. Unlike Find, it also
// starts from inactive roots.
GameObject* Runtime::FindByPath(std::string_view path) const {
    // Names cannot contain '/', so the path splits unambiguously.
    size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    GameObject* cur = nullptr;
    for (GameObject* r : Roots())
        if (r->name == head) {
            cur = r;
            break;
        }
    while (cur && slash != std::string_view::npos) {
        path = path.substr(slash + 1);
        slash = path.find('/');
        cur = cur->transform_.Find(path.substr(0, slash));
    }
    return cur;
}

std::vector<GameObject*> Runtime::Roots() const {
    std::vector<GameObject*> roots;
    for (const auto& s : slots_)
        if (s.object && !s.object->template_ && s.object->transform_.parent_.null()) roots.push_back(s.object.get());
    std::sort(roots.begin(), roots.end(), [](GameObject* a, GameObject* b) { return a->seq_ < b->seq_; });
    return roots;
}

// ---------------------------------------------------------------------------------------------
// destruction sweep

void Runtime::Sweep() {
    // Components removed on their own.
    while (!pendingComponentDestroy_.empty()) {
        std::vector<Component*> list;
        list.swap(pendingComponentDestroy_);
        for (Component* c : list) {
            GameObject& o = *c->owner_;
            if (c->slot_ >= o.components_.size() || o.components_[c->slot_].get() != c || c->dying_) continue;
            if (o.destroyPending_) continue;  // goes with its object below
            c->dying_ = true;
            c->updatable_ = false;
            // A component that never awoke gets neither handler, and OnDisable is called only to
            // match an earlier OnEnable.
            if (c->awoken_) {
                if (c->onEnableCalled_) c->OnDisable();
                c->OnDestroy();
            }
            for (Subsystem* s : subsystems_) s->OnComponentRemoved(*c);
            if (!o.template_) --TypeCountOf(*c);
            std::erase(updateOrder_, c);
            std::erase(updaters_, c);
            std::erase(pendingStart_, c);
            // The entry is left null instead of being erased, so the slot_ indices of the other
            // components stay right. Loops over components_ test for null for this reason.
            o.components_[c->slot_].reset();
        }
    }

    if (pendingDestroy_.empty()) return;
    // Objects: every OnDestroy first (handlers may mark more), then free them all.
    std::vector<GameObject*> dying;
    // Nothing is freed in this loop, so an OnDestroy can still reach the other dying objects.
    // Objects marked by handlers are taken in the next round.
    while (!pendingDestroy_.empty()) {
        std::vector<ObjectId> ids;
        ids.swap(pendingDestroy_);
        for (ObjectId id : ids) {
            GameObject* o = Resolve(id);
            if (!o) continue;
            dying.push_back(o);
            for (auto& c : o->components_) {
                if (!c || c->dying_) continue;
                c->dying_ = true;
                c->updatable_ = false;
                if (c->awoken_) {
                    if (c->onEnableCalled_) c->OnDisable();
                    c->OnDestroy();
                }
            }
        }
    }
    swept_.clear();
    for (GameObject* o : dying)
        if (!o->template_)
            for (auto& c : o->components_)
                if (c) swept_.push_back(c.get());
    // The subsystems get the batch while the components are still in memory; freeing starts
    // further down.
    for (Subsystem* s : subsystems_) s->OnComponentsRemoved(swept_);
    for (Component* c : swept_) --TypeCountOf(*c);
    // Both lists are in creation order (order_ grows with every attachment, which appends): the
    // dying are looked for from the oldest of them on, not from the scene's first component.
    uint64_t oldest = UINT64_MAX;
    // With orders 1 to 1000 and 900 and 950 dying, the scan starts at 900. If no components are
    // dying, UINT64_MAX puts the start at the end and nothing is scanned.
    for (const Component* c : swept_) oldest = std::min(oldest, c->order_);
    for (std::vector<Component*>* list : {&updateOrder_, &updaters_}) {
        const auto from = std::lower_bound(list->begin(), list->end(), oldest,
                                           [](const Component* c, uint64_t order) { return c->order_ < order; });
        list->erase(std::remove_if(from, list->end(), [](const Component* c) { return c->dying_; }), list->end());
    }
    std::erase_if(pendingStart_, [](Component* c) { return c->dying_; });
    // The owners are not freed yet, so a dying one is recognised by its flag. A routine bound to a
    // component removed from a surviving object is caught by RoutineAlive instead.
    for (auto& r : routines_)
        if (!r.dead && (!Resolve(r.owner) || Resolve(r.owner)->destroyPending_)) r.dead = true;
    // Only a surviving parent needs its list mended; a dying parent's list goes with it.
    for (GameObject* o : dying)
        if (GameObject* p = o->transform_.parent(); p && !p->destroyPending_) std::erase(p->transform_.children_, o->id());
    for (GameObject* o : dying) FreeObject(*o);
    std::erase_if(routines_, [](RoutineEntry& r) {
        if (!r.dead) return false;
        r.handle.destroy();
        return true;
    });
}

void Runtime::FreeObject(GameObject& o) {
    // Read out first, because the object is gone after the reset below.
    const uint32_t index = o.id().index;
    // Children hold a raw pointer to their parent besides its id. It is cleared here so that a
    // child freed later does not follow it into released memory.
    for (ObjectId childId : o.transform_.children_)
        if (GameObject* child = Resolve(childId); child && child->transform_.parentObject_ == &o)
            child->transform_.parentObject_ = nullptr;
    Slot& slot = slots_[index];
    slot.object.reset();
    // Advancing the generation outdates every id handed out for this object. On wrap-around the
    // value 0 is skipped and counting goes on at 1.
    if (++slot.generation == 0) slot.generation = 1;
    freeSlots_.push_back(index);
    --liveObjects_;
}

// ---------------------------------------------------------------------------------------------
// scenes

void Runtime::RegisterScene(std::string name, int buildIndex, SceneBuilder builder) {
    scenes_.push_back({std::move(name), buildIndex, std::move(builder)});
    // A load requested earlier but not yet run is dropped with the pointer and has to be requested
    // again.
    pendingLoad_ = nullptr;  // the vector may have moved
}

const Runtime::SceneEntry* Runtime::FindScene(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s.name == name) return &s;
    return nullptr;
}

const Runtime::SceneEntry* Runtime::FindScene(int buildIndex) const {
    for (const auto& s : scenes_)
        if (s.buildIndex == buildIndex) return &s;
    return nullptr;
}

bool Runtime::HasScene(std::string_view name) const { return FindScene(name) != nullptr; }

// Only notes the request, and the last valid one in a frame wins. An unknown name leaves an
// earlier request standing.
void Runtime::LoadScene(std::string_view name) {
    if (const SceneEntry* e = FindScene(name))
        pendingLoad_ = e;
    else
        Log::Diagnostic("no scene named \"" + std::string(name) + "\"; the load is ignored");
}

void Runtime::LoadScene(int buildIndex) {
    if (const SceneEntry* e = FindScene(buildIndex))
        pendingLoad_ = e;
    else
        Log::Diagnostic("no scene with build index " + std::to_string(buildIndex) + "; the load is ignored");
}

void Runtime::LoadSceneAsync(int buildIndex) { LoadScene(buildIndex); }

bool Runtime::LoadSceneNow(std::string_view name) {
    const SceneEntry* e = FindScene(name);
    if (!e) return false;
    RunLoad(*e);
    return true;
}

bool Runtime::LoadSceneNow(int buildIndex) {
    const SceneEntry* e = FindScene(buildIndex);
    if (!e) return false;
    RunLoad(*e);
    return true;
}

void Runtime::RunLoad(const SceneEntry& e) {
    for (auto& s : slots_)
        if (s.object && s.object->transform_.parent_.null() && !s.object->keepAcrossLoads_) MarkDestroy(*s.object);
    Sweep();
    activeScene_ = e.name;
    // Defers every Awake until the builder has returned, so handlers find the scene fully built
    // and connected.
    ++buildDepth_;
    e.builder(*this);
    --buildDepth_;
    std::vector<ObjectId> ids;
    ids.swap(deferredAwake_);
    for (ObjectId id : ids)
        if (GameObject* o = Resolve(id); o && o->activeInHierarchy()) Awaken(*o);
    for (Subsystem* s : subsystems_) s->OnSceneLoaded(*this);
}

// ---------------------------------------------------------------------------------------------
// routines

void Runtime::StartRoutine(GameObject& owner, Routine r) {
    // The handle is no longer owned by the Routine from here on: each path below must either
    // destroy it or store it in routines_.
    auto h = r.Release();
    if (!h) return;
    if (!owner.activeInHierarchy() || owner.destroyPending_) {
        Log::Diagnostic("a routine cannot start on the inactive object " + owner.path());
        h.destroy();
        return;
    }
    h.resume();
    if (h.done()) {
        // Copied out before the destroy, since the promise holding it lives inside the coroutine
        // frame.
        std::exception_ptr err = h.promise().error;
        h.destroy();
        if (err) std::rethrow_exception(err);
        return;
    }
    routines_.push_back({h, owner.id(), false});
}

// Marks only: the call may come from a routine that ResumeRoutines is running, whose frame and
// list entry must not vanish under it.
void Runtime::StopRoutines(GameObject& owner) {
    for (auto& r : routines_)
        if (r.owner == owner.id()) r.dead = true;
}

bool Runtime::RoutineAlive(const RoutineEntry& r) const {
    if (r.dead) return false;
    GameObject* o = Resolve(r.owner);
    if (!o || !o->activeInHierarchy()) return false;
    const auto& p = r.handle.promise();
    if (p.hasBound) {
        Component* c = p.bound.get();
        if (!c || c->dying_) return false;
    }
    return true;
}

void Runtime::ResumeRoutines() {
    // Routines started during the loop are appended past n and wait for the next frame. The list
    // may be reallocated by that, hence the index and the copied handle.
    const size_t n = routines_.size();
    bool anyDead = false;
    for (size_t i = 0; i < n; ++i) {
        if (!RoutineAlive(routines_[i])) {
            routines_[i].dead = true;
            anyDead = true;
            continue;
        }
        auto h = routines_[i].handle;
        const RoutineWait& w = h.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case RoutineWait::Kind::None: ready = true; break;
            case RoutineWait::Kind::NextFrame: ready = time_.frameCount > w.frame; break;
            case RoutineWait::Kind::GameSeconds:
                ready = time_.frameCount > w.frame && time_.time + kTimeSlack >= w.until;
                break;
            case RoutineWait::Kind::RealSeconds:
                ready = time_.frameCount > w.frame && time_.realtime + kTimeSlack >= w.until;
                break;
        }
        if (!ready) continue;
        h.resume();
        if (h.done()) {
            routines_[i].dead = true;
            anyDead = true;
            if (std::exception_ptr err = h.promise().error) {
                // The entry is removed before the frame is destroyed, so no later pass destroys it
                // again. The routines after it are not resumed in this frame; entries already
                // marked dead are collected by the next call.
                std::erase_if(routines_, [h](const RoutineEntry& r) { return r.handle == h; });
                h.destroy();
                std::rethrow_exception(err);
            }
        }
    }
    // Routines stopped from inside a resume are marked dead by StopRoutines.
    for (size_t i = 0; i < routines_.size() && !anyDead; ++i) anyDead = routines_[i].dead;
    if (!anyDead) return;
    std::erase_if(routines_, [](RoutineEntry& r) {
        if (!r.dead) return false;
        r.handle.destroy();
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// frame

void Runtime::AddSubsystem(Subsystem* s) {
    assert(!s->runtime_ && "a subsystem serves one runtime");
    s->runtime_ = this;
    subsystems_.push_back(s);
    // Cached answers include null for a type that was not found, so a new subsystem makes them
    // stale as well.
    subsystemCache_.clear();
}

void Runtime::RemoveSubsystem(Subsystem* s) {
    std::erase(subsystems_, s);
    subsystemCache_.clear();
    s->runtime_ = nullptr;
}

void Runtime::Frame(double unscaledSeconds, bool draw) {
    // With several runtimes alive, the one being stepped becomes current, so that its handlers and
    // waits use its own clock.
    g_current = this;

    time_.frameCount++;
    pictureHeld_ = false;
    time_.unscaledDeltaTime = static_cast<float>(unscaledSeconds);
    // A frame of 0.02 s at time scale 0.5 advances game time by 0.01 s, while the unscaled and
    // real clocks advance by 0.02 s.
    time_.deltaTime = static_cast<float>(unscaledSeconds * time_.timeScale);
    time_.time += unscaledSeconds * time_.timeScale;
    time_.unscaledTime += unscaledSeconds;
    time_.realtime += unscaledSeconds;

    // 1 input
    for (Subsystem* s : subsystems_) s->OnInputPhase(*this);

    // 2 start: anything activated by a Start also starts this frame, before any Update
    while (!pendingStart_.empty()) {
        // Both buffers keep their capacity: showing an object again allocates nothing.
        std::vector<Component*> list = std::move(starting_);
        list.clear();
        list.swap(pendingStart_);
        for (Component* c : list)
            if (!c->started_ && !c->dying_ && c->isActiveAndEnabled() && !c->owner_->destroyPending_) {
                // Set before the refresh and the call, so the component counts as started in this
                // frame's update phase.
                c->started_ = true;
                c->RefreshUpdatable();
                c->Start();
            }
        starting_ = std::move(list);
    }

    // 3 physics, 4 presses: the UI's before the world's, so a press on a button stays the UI's
    for (Subsystem* s : subsystems_) s->OnPhysicsPhase(*this);
    for (Subsystem* s : subsystems_) s->OnFrontPressPhase(*this);
    for (Subsystem* s : subsystems_) s->OnPressPhase(*this);

    // 5 update: components added during this loop wait for the next frame; a class without an
    // Update of its own is not in the list at all
    const size_t n = updaters_.size();
    for (size_t i = 0; i < n; ++i) {
        // An object marked for destruction still updates: it goes at the end of the frame.
        Component* c = updaters_[i];
        // Components live apart on the heap: fetch a few ahead so their flags are in cache.
        if (i + 8 < n) __builtin_prefetch(updaters_[i + 8]);
        // Nearly every component updates: laying the call out as the straight path matters here
        // (38 µs instead of 110 µs for 10,000 components on the development machine).
        if (__builtin_expect(c->updatable_, 1)) c->Update();
    }

    // 6 routines
    ResumeRoutines();

    // 7 end of frame
    for (Subsystem* s : subsystems_) s->OnLateFrame(*this);
    // In place: a steady frame allocates nothing. MarkDestroy runs no handlers, so the list
    // cannot change under the loop.
    std::erase_if(delayed_, [this](const DelayedDestroy& d) {
        if (time_.time + kTimeSlack < d.at) return false;
        if (GameObject* o = Resolve(d.id)) MarkDestroy(*o);
        return true;
    });
    Sweep();
    if (pendingLoad_) {
        const SceneEntry* e = pendingLoad_;
        // Cleared before the load runs, so a LoadScene called from the new scene's Awake survives
        // and takes effect at the end of the next frame.
        pendingLoad_ = nullptr;
        RunLoad(*e);
        pictureHeld_ = true;  // the new scene has not started: its picture would be its builder's
    }
    for (Subsystem* s : subsystems_) s->OnEndOfFrame(*this);
    if (store_) store_->Commit();

    // 8 draw, unless the picture is held back (the last one shown stays)
    if (draw && !pictureHeld_)
        for (Subsystem* s : subsystems_) s->OnDraw(*this);
}

void Runtime::NotifyQuit() {
    // Works on a copy, because a handler that adds a component would grow updateOrder_ under the
    // loop.
    std::vector<Component*> list = updateOrder_;
    for (Component* c : list)
        if (c->awoken_ && !c->dying_ && c->owner_->activeInHierarchy()) c->OnApplicationQuit();
    if (store_) store_->Commit();
}

void Runtime::NotifyPause(bool paused) {
    std::vector<Component*> list = updateOrder_;
    for (Component* c : list)
        if (c->awoken_ && !c->dying_ && c->owner_->activeInHierarchy()) c->OnApplicationPause(paused);
    // The commit follows the handlers, so it includes what they stored, and it runs for either
    // value of paused.
    if (store_) store_->Commit();
}

}  // namespace eng
