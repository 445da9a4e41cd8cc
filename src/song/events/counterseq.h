#pragma once
// An owning, index-addressed sequence of objects stored as a counted B+ tree.
//
// The tick-sorted collections are lists addressed by index, but a song's note
// collection can hold a million entries that arrive in any order. A plain
// vector makes every insertion in the middle move half the list; here an
// insertion or removal at any index, a lookup by index and an ordered search
// cost O(log n), appending at the end costs O(1) amortised, and walking the
// list index by index is O(1) per step.
//
// Leaves hold up to LeafMax owned items and are chained for walking; inner
// nodes hold up to InnerMax children with the item count of each, and know
// the first item of every subtree, so that a search by an ordered key
// descends without touching the items in between.
//
// Appending fills the last leaf without a descent: the counts of the inner
// nodes on the right edge are brought up to date only when another change
// needs them (pending_). A full last leaf gets a new leaf beside it rather
// than being split, so a list built in order has full leaves.
//
// Threads: const members change nothing, so any number of threads may read
// one sequence at the same time while no thread changes it. The position of
// the last lookup by index, which makes walks by index cheap, is kept per
// thread.
#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace counterseq_detail {

// Every state of every sequence gets its own stamp; a remembered position is
// used only while the stamp it was taken under is current.
inline uint64_t NextStamp()
{
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The positions of the last lookups by index on this thread, a few
// sequences at once (walks often go through two lists side by side).
struct Finger {
    uint64_t stamp = 0;
    const void *leaf = nullptr;
    size_t start = 0;
};
struct Fingers {
    std::array<Finger, 4> slot;   // the most recently used first
};
inline thread_local Fingers fingers;

}   // namespace counterseq_detail

template <class T>
class TCounterSeq {
    static constexpr size_t LeafMax = 256;
    static constexpr size_t InnerMax = 64;
    static constexpr size_t LeafMin = LeafMax / 4;
    static constexpr size_t InnerMin = InnerMax / 4;

    struct Node {
        explicit Node(bool isLeaf) : leaf(isLeaf) {}
        bool leaf;
        size_t count = 0;      // items in this subtree (right edge: without pending_)
        T *first = nullptr;    // first item of this subtree
        std::vector<std::unique_ptr<T>> items;      // leaf
        std::vector<std::unique_ptr<Node>> kids;    // inner node
        std::vector<size_t> counts;                 // inner node: count of each kid
        Node *prev = nullptr, *next = nullptr;      // neighbouring leaves

        size_t Width() const { return leaf ? items.size() : kids.size(); }
        void Refresh() {
            if (leaf) {
                count = items.size();
                first = items.empty() ? nullptr : items.front().get();
            } else {
                count = 0;
                counts.resize(kids.size());
                for (size_t k = 0; k < kids.size(); ++k) {
                    counts[k] = kids[k]->count;
                    count += counts[k];
                }
                first = kids.empty() ? nullptr : kids.front()->first;
            }
        }
    };

public:
    TCounterSeq();
    ~TCounterSeq() { FreeItems(); }
    TCounterSeq(const TCounterSeq &) = delete;
    TCounterSeq &operator=(const TCounterSeq &) = delete;
    TCounterSeq(TCounterSeq &&other) noexcept : TCounterSeq() { swap(other); }
    TCounterSeq &operator=(TCounterSeq &&other) noexcept {
        if (this != &other) {
            clear();
            swap(other);
        }
        return *this;
    }

    void swap(TCounterSeq &other) noexcept {
        std::swap(root_, other.root_);
        std::swap(last_, other.last_);
        std::swap(size_, other.size_);
        std::swap(pending_, other.pending_);
        Touch();
        other.Touch();
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Through a const sequence the items are const.
    const T *at(size_t i) const {
        assert(i < size());
        size_t start = 0;
        const Node *leaf = LeafOf(i, start);
        return leaf->items[i - start].get();
    }
    T *at(size_t i) { return const_cast<T *>(std::as_const(*this).at(i)); }
    const T *front() const { return root_->first; }
    T *front() { return root_->first; }
    const T *back() const { return last_->items.empty() ? nullptr : last_->items.back().get(); }
    T *back() { return last_->items.empty() ? nullptr : last_->items.back().get(); }

    void insert(size_t i, std::unique_ptr<T> item);
    void push_back(std::unique_ptr<T> item) {
        if (last_->items.size() < LeafMax) {
            // The common case: no node but the last leaf changes.
            last_->items.push_back(std::move(item));
            last_->count = last_->items.size();
            if (last_->count == 1)
                last_->first = last_->items.front().get();   // only an empty sequence has an empty leaf
            if (last_ != root_.get())
                ++pending_;
            ++size_;
            return;
        }
        AppendLeaf(std::move(item));
        ++size_;
    }

    // Room for n items appended in order to an empty sequence: its first
    // leaf takes up to a leaf's worth at once.
    void reserve(size_t n) {
        if (size_ == 0)
            root_->items.reserve(std::min(n, LeafMax));
    }

    // Removes the item at i and hands it to the caller.
    std::unique_ptr<T> extract(size_t i);
    void erase(size_t i) { extract(i).reset(); }

    // Puts an item at i and hands back the one that was there.
    std::unique_ptr<T> replace(size_t i, std::unique_ptr<T> item);

    // Frees all items, from the last to the first.
    void clear() {
        FreeItems();
        Reset();
    }

    // Takes every item out, in order, leaving the sequence empty.
    std::vector<std::unique_ptr<T>> take_all();

    // Offers the items from index from up to before index to, in order, to
    // accept(index, item) while it accepts them: the index of the first item
    // refused, to when none is. A leaf is looked up once, not each item.
    template <class Accept>
    size_t walk_forward(size_t from, size_t to, Accept accept) const {
        if (from >= to)
            return from;
        size_t start = 0;
        const Node *leaf = LeafOf(from, start);
        for (size_t i = from, pos = from - start; i < to; ++i, ++pos) {
            while (pos >= leaf->items.size()) {
                leaf = leaf->next;
                pos = 0;
            }
            if (!accept(i, static_cast<const T &>(*leaf->items[pos])))
                return i;
        }
        return to;
    }
    // The same backwards, from the item before index to down to index from:
    // the index after the first item refused, from when none is.
    template <class Accept>
    size_t walk_backward(size_t from, size_t to, Accept accept) const {
        if (from >= to)
            return to;
        size_t start = 0;
        const Node *leaf = LeafOf(to - 1, start);
        size_t pos = to - start;   // after the item
        for (size_t i = to; i > from; --i) {
            while (pos == 0) {
                leaf = leaf->prev;
                pos = leaf->items.size();
            }
            --pos;
            if (!accept(i - 1, static_cast<const T &>(*leaf->items[pos])))
                return i;
        }
        return from;
    }

    // Index of the first item for which before(item) is false, assuming
    // before() is true for a prefix of the sequence and false for the rest.
    template <class Before>
    size_t partition_point(Before before) const {
        // Searches come in runs near each other: the leaf of the last lookup
        // is tried before a descent from the root.
        if (FingerToFront()) {   // else the least used slot is first, for this search
            counterseq_detail::Finger &f = counterseq_detail::fingers.slot[0];
            const Node *leaf = static_cast<const Node *>(f.leaf);
            if (!leaf->items.empty()) {
                if ((f.start == 0 || before(leaf->items.front().get())) && !before(leaf->items.back().get()))
                    return f.start + LowerBound(0, leaf->items.size(),
                                                [leaf](size_t k) { return static_cast<const T *>(leaf->items[k].get()); },
                                                before);
                const Node *next = leaf->next;
                if (next && !next->items.empty() && before(leaf->items.back().get()) &&
                    !before(next->items.front().get()))
                    return f.start + leaf->items.size();
            }
        }
        size_t base = 0;
        const Node *n = root_.get();
        while (!n->leaf) {
            // The first child whose first item is not before; the point lies in
            // the child ahead of it or at that child's start.
            size_t lo = LowerBound(1, n->kids.size(),
                                   [n](size_t k) { return static_cast<const T *>(n->kids[k]->first); }, before);
            for (size_t k = 0; k + 1 < lo; ++k)
                base += n->counts[k];
            n = n->kids[lo - 1].get();
        }
        size_t lo = LowerBound(0, n->items.size(),
                               [n](size_t k) { return static_cast<const T *>(n->items[k].get()); }, before);
        // The lookup by index that usually follows needs no descent.
        counterseq_detail::fingers.slot[0] = {stamp_, n, base};
        return base + lo;
    }

    // Walks the items in order; Item is T or const T.
    template <class Item>
    class Iterator {
    public:
        using value_type = Item *;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Item *operator*() const { return leaf_->items[pos_].get(); }
        Iterator &operator++() {
            if (++pos_ >= leaf_->items.size()) {
                leaf_ = leaf_->next;
                pos_ = 0;
                Settle();
            }
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator &o) const { return leaf_ == o.leaf_ && pos_ == o.pos_; }
    private:
        friend class TCounterSeq;
        Iterator(const Node *leaf, size_t pos) : leaf_(leaf), pos_(pos) { Settle(); }
        void Settle() {
            while (leaf_ && pos_ >= leaf_->items.size()) {
                leaf_ = leaf_->next;
                pos_ = 0;
            }
        }
        const Node *leaf_ = nullptr;
        size_t pos_ = 0;
    };
    using iterator = Iterator<T>;
    using const_iterator = Iterator<const T>;
    iterator begin() { return iterator(LeftmostLeaf(), 0); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(LeftmostLeaf(), 0); }
    const_iterator end() const { return const_iterator(); }

private:
    // A change that moves items between leaves or indexes: remembered
    // positions no longer hold.
    void Touch() { stamp_ = counterseq_detail::NextStamp(); }

    void FreeItems() {
        for (Node *leaf = last_; leaf; leaf = leaf->prev)
            for (size_t j = leaf->items.size(); j > 0; --j)
                leaf->items[j - 1].reset();
    }

    void Reset() {
        root_ = std::make_unique<Node>(true);
        last_ = root_.get();
        size_ = 0;
        pending_ = 0;
        Touch();
    }

    // Adds the appends not yet counted to the inner nodes of the right edge.
    void Settle() {
        if (pending_ == 0)
            return;
        for (Node *n = root_.get(); !n->leaf; n = n->kids.back().get()) {
            n->count += pending_;
            n->counts.back() += pending_;
        }
        pending_ = 0;
    }

    // Appending to a full last leaf: a new leaf joins the right edge, and
    // full inner nodes on the way up get a new right neighbour too.
    void AppendLeaf(std::unique_ptr<T> item);

    const Node *LeftmostLeaf() const {
        const Node *n = root_.get();
        while (!n->leaf)
            n = n->kids.front().get();
        return n;
    }
    Node *LeftmostLeaf() { return const_cast<Node *>(std::as_const(*this).LeftmostLeaf()); }
    Node *RightmostLeaf() {
        Node *n = root_.get();
        while (!n->leaf)
            n = n->kids.back().get();
        return n;
    }

    // Puts the sequence's finger first among this thread's fingers, taking
    // the slot it already has or the least recently used one; true when the
    // sequence had one.
    bool FingerToFront() const {
        auto &ring = counterseq_detail::fingers.slot;
        size_t j = 0;
        while (j + 1 < ring.size() && ring[j].stamp != stamp_)
            ++j;
        bool found = ring[j].stamp == stamp_;
        counterseq_detail::Finger mine = ring[j];
        for (; j > 0; --j)
            ring[j] = ring[j - 1];
        ring[0] = mine;
        return found;
    }

    // The leaf holding index i and the index of its first item. Lookups near
    // the last one on this thread (walks by index) need no descent.
    const Node *LeafOf(size_t i, size_t &start) const {
        const counterseq_detail::Finger &f = counterseq_detail::fingers.slot[0];
        if (f.stamp == stamp_) {
            auto leaf = static_cast<const Node *>(f.leaf);
            if (i - f.start < leaf->items.size()) {   // i >= start, by wrapping
                start = f.start;
                return leaf;
            }
        }
        return LeafOfSlow(i, start);
    }

    [[gnu::noinline]] const Node *LeafOfSlow(size_t i, size_t &start) const {   // keeps LeafOf small
        if (FingerToFront()) {   // else the least used slot is first, for this search
            counterseq_detail::Finger &f = counterseq_detail::fingers.slot[0];
            auto leaf = static_cast<const Node *>(f.leaf);
            size_t end = f.start + leaf->items.size();
            if (i >= f.start && i < end) {
                start = f.start;
                return leaf;
            }
            if (i >= end && leaf->next && i < end + leaf->next->items.size()) {
                f.leaf = leaf->next;
                start = f.start = end;
                return leaf->next;
            }
            if (i < f.start && leaf->prev && i >= f.start - leaf->prev->items.size()) {
                f.leaf = leaf->prev;
                start = f.start -= leaf->prev->items.size();
                return leaf->prev;
            }
        }
        size_t base = 0;
        const Node *n = root_.get();
        while (!n->leaf) {
            // The counts of the last kid may lag behind (pending_): it takes the rest.
            size_t k = 0, last = n->kids.size() - 1;
            while (k < last && i - base >= n->counts[k]) {
                base += n->counts[k];
                ++k;
            }
            n = n->kids[k].get();
        }
        counterseq_detail::fingers.slot[0] = {stamp_, n, base};
        start = base;
        return n;
    }

    // The first k in [lo, hi) for which before(item(k)) is false (hi when
    // none). The search has no branch to mispredict, and the items of both
    // possible next probes are fetched ahead, so that the misses of a large
    // list overlap instead of following each other.
    template <class ItemAt, class Before>
    static size_t LowerBound(size_t lo, size_t hi, ItemAt item, Before &before) {
        size_t n = hi - lo;
        if (n == 0)
            return lo;
        while (n > 1) {
            size_t half = n / 2;
            __builtin_prefetch(item(lo + half / 2));
            __builtin_prefetch(item(lo + half + half / 2));
            lo = before(item(lo + half)) ? lo + half : lo;
            n -= half;
        }
        return lo + (before(item(lo)) ? 1 : 0);
    }

    // Child of an inner node that receives index i (0..count); i becomes the
    // index inside that child.
    static size_t ChildFor(const Node *n, size_t &i, bool forInsert) {
        size_t last = n->kids.size() - 1;
        for (size_t k = 0; k < last; ++k) {
            size_t c = n->counts[k];
            if (forInsert ? i <= c : i < c)
                return k;
            i -= c;
        }
        return last;
    }

    std::unique_ptr<Node> InsertAt(Node *n, size_t i, std::unique_ptr<T> &item) {
        if (n->leaf) {
            n->items.insert(n->items.begin() + std::ptrdiff_t(i), std::move(item));
            n->Refresh();
            return n->items.size() > LeafMax ? Split(n) : nullptr;
        }
        size_t k = ChildFor(n, i, true);
        std::unique_ptr<Node> right = InsertAt(n->kids[k].get(), i, item);
        if (right) {
            n->counts[k] = n->kids[k]->count;
            n->counts.insert(n->counts.begin() + std::ptrdiff_t(k + 1), right->count);
            n->kids.insert(n->kids.begin() + std::ptrdiff_t(k + 1), std::move(right));
        } else {
            ++n->counts[k];
        }
        ++n->count;
        n->first = n->kids.front()->first;
        return n->kids.size() > InnerMax ? Split(n) : nullptr;
    }

    // Moves the upper half of an overfull node into a new right sibling.
    static std::unique_ptr<Node> Split(Node *n) {
        auto right = std::make_unique<Node>(n->leaf);
        if (n->leaf) {
            size_t half = n->items.size() / 2;
            right->items.assign(std::make_move_iterator(n->items.begin() + std::ptrdiff_t(half)),
                                std::make_move_iterator(n->items.end()));
            n->items.resize(half);
            right->next = n->next;
            right->prev = n;
            if (n->next)
                n->next->prev = right.get();
            n->next = right.get();
        } else {
            size_t half = n->kids.size() / 2;
            right->kids.assign(std::make_move_iterator(n->kids.begin() + std::ptrdiff_t(half)),
                               std::make_move_iterator(n->kids.end()));
            n->kids.resize(half);
        }
        n->Refresh();
        right->Refresh();
        return right;
    }

    void GrowRoot(std::unique_ptr<Node> right) {
        auto top = std::make_unique<Node>(false);
        top->kids.push_back(std::move(root_));
        top->kids.push_back(std::move(right));
        top->Refresh();
        root_ = std::move(top);
    }

    void ShrinkRoot() {
        while (!root_->leaf && root_->kids.size() == 1) {
            std::unique_ptr<Node> only = std::move(root_->kids.front());
            root_ = std::move(only);
        }
        if (!root_->leaf && root_->kids.empty())
            root_ = std::make_unique<Node>(true);
    }

    std::unique_ptr<T> EraseAt(Node *n, size_t i) {
        if (n->leaf) {
            std::unique_ptr<T> item = std::move(n->items[i]);
            n->items.erase(n->items.begin() + std::ptrdiff_t(i));
            n->Refresh();
            return item;
        }
        size_t k = ChildFor(n, i, false);
        std::unique_ptr<T> item = EraseAt(n->kids[k].get(), i);
        if (Rebalance(n, k)) {
            n->Refresh();
        } else {
            --n->counts[k];
            --n->count;
            n->first = n->kids.front()->first;
        }
        return item;
    }

    // Mends child k of n after a removal: an empty child goes, an underfull one
    // is merged with a neighbour or takes items from it. True when the kids of
    // n changed beyond the count of child k.
    static bool Rebalance(Node *n, size_t k) {
        Node *c = n->kids[k].get();
        if (c->Width() == 0) {
            Unlink(c);
            n->kids.erase(n->kids.begin() + std::ptrdiff_t(k));
            return true;
        }
        size_t minimum = c->leaf ? LeafMin : InnerMin;
        size_t maximum = c->leaf ? LeafMax : InnerMax;
        if (c->Width() >= minimum || n->kids.size() < 2)
            return false;
        size_t l = k + 1 < n->kids.size() ? k : k - 1;   // left of the pair
        Node *a = n->kids[l].get(), *b = n->kids[l + 1].get();
        if (a->Width() + b->Width() <= maximum) {
            if (a->leaf)
                for (auto &item : b->items)
                    a->items.push_back(std::move(item));
            else
                for (auto &kid : b->kids)
                    a->kids.push_back(std::move(kid));
            b->items.clear();
            b->kids.clear();
            Unlink(b);
            a->Refresh();
            n->kids.erase(n->kids.begin() + std::ptrdiff_t(l + 1));
            return true;
        }
        size_t want = (a->Width() + b->Width()) / 2;
        if (a->leaf) {
            Shift(a->items, b->items, want);
        } else {
            Shift(a->kids, b->kids, want);
        }
        a->Refresh();
        b->Refresh();
        return true;
    }

    // Moves elements across the boundary of two neighbours until the left one
    // holds `want`.
    template <class V>
    static void Shift(V &a, V &b, size_t want) {
        if (a.size() < want) {
            size_t m = want - a.size();
            for (size_t j = 0; j < m; ++j)
                a.push_back(std::move(b[j]));
            b.erase(b.begin(), b.begin() + std::ptrdiff_t(m));
        } else if (a.size() > want) {
            size_t m = a.size() - want;
            b.insert(b.begin(), std::make_move_iterator(a.end() - std::ptrdiff_t(m)),
                     std::make_move_iterator(a.end()));
            a.resize(want);
        }
    }

    static void Unlink(Node *c) {
        if (!c->leaf)
            return;
        if (c->prev)
            c->prev->next = c->next;
        if (c->next)
            c->next->prev = c->prev;
        c->prev = c->next = nullptr;
    }

    std::unique_ptr<T> ReplaceAt(Node *n, size_t i, std::unique_ptr<T> item) {
        if (n->leaf) {
            std::swap(n->items[i], item);
            n->Refresh();
            return item;
        }
        size_t k = ChildFor(n, i, false);
        std::unique_ptr<T> old = ReplaceAt(n->kids[k].get(), i, std::move(item));
        n->first = n->kids.front()->first;
        return old;
    }

    std::unique_ptr<Node> root_;
    Node *last_;            // the rightmost leaf
    size_t size_ = 0;
    size_t pending_ = 0;    // appends to last_ not yet in the counts of its ancestors
    uint64_t stamp_;
};

// The members that change the tree's shape are defined apart from the class:
// the sequences the song library instantiates explicitly are then not
// instantiated again wherever the header is read.
template <class T>
TCounterSeq<T>::TCounterSeq()
    : root_(std::make_unique<Node>(true)), last_(root_.get()), stamp_(counterseq_detail::NextStamp())
{
}

template <class T>
void TCounterSeq<T>::insert(size_t i, std::unique_ptr<T> item)
{
    assert(i <= size());
    if (i == size_) {
        push_back(std::move(item));
        return;
    }
    Settle();
    Touch();
    std::unique_ptr<Node> right = InsertAt(root_.get(), i, item);
    if (right)
        GrowRoot(std::move(right));
    ++size_;
    last_ = RightmostLeaf();
}

template <class T>
std::unique_ptr<T> TCounterSeq<T>::extract(size_t i)
{
    assert(i < size());
    Settle();
    Touch();
    std::unique_ptr<T> item = EraseAt(root_.get(), i);
    ShrinkRoot();
    --size_;
    last_ = RightmostLeaf();
    return item;
}

template <class T>
std::unique_ptr<T> TCounterSeq<T>::replace(size_t i, std::unique_ptr<T> item)
{
    assert(i < size());
    Settle();
    return ReplaceAt(root_.get(), i, std::move(item));
}

template <class T>
std::vector<std::unique_ptr<T>> TCounterSeq<T>::take_all()
{
    std::vector<std::unique_ptr<T>> out;
    out.reserve(size());
    for (Node *leaf = LeftmostLeaf(); leaf; leaf = leaf->next)
        for (auto &item : leaf->items)
            out.push_back(std::move(item));
    Reset();
    return out;
}

template <class T>
void TCounterSeq<T>::AppendLeaf(std::unique_ptr<T> item)
{
    Settle();
    auto leaf = std::make_unique<Node>(true);
    leaf->items.reserve(LeafMax);   // appending in order fills it
    leaf->items.push_back(std::move(item));
    leaf->Refresh();
    leaf->prev = last_;
    last_->next = leaf.get();
    Node *newLast = leaf.get();

    std::array<Node *, 32> path;   // the right edge from the root down
    size_t depth = 0;
    for (Node *n = root_.get(); !n->leaf; n = n->kids.back().get())
        path[depth++] = n;
    std::unique_ptr<Node> carry = std::move(leaf);
    size_t level = depth;
    while (level > 0) {
        Node *p = path[level - 1];
        if (p->kids.size() < InnerMax) {
            p->counts.push_back(carry->count);
            p->kids.push_back(std::move(carry));
            for (size_t up = level; up > 0; --up)
                ++path[up - 1]->count;
            for (size_t up = level - 1; up > 0; --up)
                ++path[up - 1]->counts.back();
            break;
        }
        auto sibling = std::make_unique<Node>(false);
        sibling->kids.push_back(std::move(carry));
        sibling->Refresh();
        carry = std::move(sibling);
        --level;
    }
    if (carry)
        GrowRoot(std::move(carry));
    last_ = newLast;
}
