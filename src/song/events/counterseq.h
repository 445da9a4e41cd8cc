#pragma once
// An owning, index-addressed sequence of objects stored as a counted B+ tree.
//
// The tick-sorted collections are lists addressed by index, but a song's note
// collection can hold a million entries that arrive in any order. A plain
// vector makes every insertion in the middle move half the list; here an
// insertion or removal at any index, a lookup by index and an ordered search
// cost O(log n), and walking the list index by index is O(1) per step.
//
// Leaves hold up to LeafMax owned items and are chained for walking; inner
// nodes hold up to InnerMax children and know the item count and the first
// item of every subtree, so that a search by an ordered key descends without
// touching the items in between.
#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class TCounterSeq {
    static constexpr size_t LeafMax = 256;
    static constexpr size_t InnerMax = 64;
    static constexpr size_t LeafMin = LeafMax / 4;
    static constexpr size_t InnerMin = InnerMax / 4;

    struct Node {
        explicit Node(bool isLeaf) : leaf(isLeaf) {}
        bool leaf;
        size_t count = 0;      // items in this subtree
        T *first = nullptr;    // first item of this subtree
        std::vector<std::unique_ptr<T>> items;      // leaf
        std::vector<std::unique_ptr<Node>> kids;    // inner node
        Node *prev = nullptr, *next = nullptr;      // neighbouring leaves

        size_t Width() const { return leaf ? items.size() : kids.size(); }
        void Refresh() {
            if (leaf) {
                count = items.size();
                first = items.empty() ? nullptr : items.front().get();
            } else {
                count = 0;
                for (auto &k : kids)
                    count += k->count;
                first = kids.empty() ? nullptr : kids.front()->first;
            }
        }
    };

public:
    TCounterSeq() : root_(std::make_unique<Node>(true)) {}
    ~TCounterSeq() { clear(); }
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
        Touch();
        other.Touch();
    }

    size_t size() const { return root_->count; }
    bool empty() const { return root_->count == 0; }

    T *at(size_t i) const {
        assert(i < size());
        Node *leaf = LeafOf(i);
        return leaf->items[i - fingerStart_].get();
    }
    T *front() const { return root_->first; }
    T *back() const {
        const Node *n = root_.get();
        while (!n->leaf)
            n = n->kids.back().get();
        return n->items.empty() ? nullptr : n->items.back().get();
    }

    void insert(size_t i, std::unique_ptr<T> item) {
        assert(i <= size());
        Touch();
        std::unique_ptr<Node> right = InsertAt(root_.get(), i, item);
        if (right)
            GrowRoot(std::move(right));
    }
    void push_back(std::unique_ptr<T> item) { insert(size(), std::move(item)); }

    // Removes the item at i and hands it to the caller.
    std::unique_ptr<T> extract(size_t i) {
        assert(i < size());
        Touch();
        std::unique_ptr<T> item = EraseAt(root_.get(), i);
        ShrinkRoot();
        return item;
    }
    void erase(size_t i) { extract(i).reset(); }

    // Puts an item at i and hands back the one that was there.
    std::unique_ptr<T> replace(size_t i, std::unique_ptr<T> item) {
        assert(i < size());
        Touch();
        return ReplaceAt(root_.get(), i, std::move(item));
    }

    // Frees all items, from the last to the first.
    void clear() {
        Node *leaf = root_.get();
        while (!leaf->leaf)
            leaf = leaf->kids.back().get();
        for (; leaf; leaf = leaf->prev)
            for (size_t j = leaf->items.size(); j > 0; --j)
                leaf->items[j - 1].reset();
        root_ = std::make_unique<Node>(true);
        Touch();
    }

    // Takes every item out, in order, leaving the sequence empty.
    std::vector<std::unique_ptr<T>> take_all() {
        std::vector<std::unique_ptr<T>> out;
        out.reserve(size());
        for (Node *leaf = LeftmostLeaf(); leaf; leaf = leaf->next)
            for (auto &item : leaf->items)
                out.push_back(std::move(item));
        root_ = std::make_unique<Node>(true);
        Touch();
        return out;
    }

    // Index of the first item for which before(item) is false, assuming
    // before() is true for a prefix of the sequence and false for the rest.
    template <class Before>
    size_t partition_point(Before before) const {
        size_t base = 0;
        const Node *n = root_.get();
        while (!n->leaf) {
            // The first child whose first item is not before; the point lies in
            // the child ahead of it or at that child's start.
            size_t lo = 1, hi = n->kids.size();
            while (lo < hi) {
                size_t mid = (lo + hi) / 2;
                if (before(n->kids[mid]->first))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            for (size_t k = 0; k + 1 < lo; ++k)
                base += n->kids[k]->count;
            n = n->kids[lo - 1].get();
        }
        size_t lo = 0, hi = n->items.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (before(n->items[mid].get()))
                lo = mid + 1;
            else
                hi = mid;
        }
        return base + lo;
    }

    class const_iterator {
    public:
        using value_type = T *;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        T *operator*() const { return leaf_->items[pos_].get(); }
        const_iterator &operator++() {
            if (++pos_ >= leaf_->items.size()) {
                leaf_ = leaf_->next;
                pos_ = 0;
                Settle();
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator &o) const { return leaf_ == o.leaf_ && pos_ == o.pos_; }
    private:
        friend class TCounterSeq;
        const_iterator(Node *leaf, size_t pos) : leaf_(leaf), pos_(pos) { Settle(); }
        void Settle() {
            while (leaf_ && pos_ >= leaf_->items.size()) {
                leaf_ = leaf_->next;
                pos_ = 0;
            }
        }
        Node *leaf_ = nullptr;
        size_t pos_ = 0;
    };
    const_iterator begin() const { return const_iterator(LeftmostLeaf(), 0); }
    const_iterator end() const { return const_iterator(); }

private:
    void Touch() const { fingerLeaf_ = nullptr; }

    Node *LeftmostLeaf() const {
        Node *n = root_.get();
        while (!n->leaf)
            n = n->kids.front().get();
        return n;
    }

    // The leaf holding index i; sets the finger to it. Neighbouring lookups
    // (walks by index) are served from the finger without a descent.
    Node *LeafOf(size_t i) const {
        if (Node *f = fingerLeaf_) {
            size_t end = fingerStart_ + f->items.size();
            if (i >= fingerStart_ && i < end)
                return f;
            if (i >= end && f->next && i < end + f->next->items.size()) {
                fingerStart_ = end;
                return fingerLeaf_ = f->next;
            }
            if (i < fingerStart_ && f->prev && i >= fingerStart_ - f->prev->items.size()) {
                fingerStart_ -= f->prev->items.size();
                return fingerLeaf_ = f->prev;
            }
        }
        size_t base = 0;
        Node *n = root_.get();
        while (!n->leaf) {
            size_t k = 0;
            while (i - base >= n->kids[k]->count) {
                base += n->kids[k]->count;
                ++k;
            }
            n = n->kids[k].get();
        }
        fingerStart_ = base;
        return fingerLeaf_ = n;
    }

    // Child of an inner node that receives index i (0..count); i becomes the
    // index inside that child.
    static size_t ChildFor(const Node *n, size_t &i, bool forInsert) {
        size_t last = n->kids.size() - 1;
        for (size_t k = 0; k < last; ++k) {
            size_t c = n->kids[k]->count;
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
        if (right)
            n->kids.insert(n->kids.begin() + std::ptrdiff_t(k + 1), std::move(right));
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
        Rebalance(n, k);
        --n->count;
        n->first = n->kids.empty() ? nullptr : n->kids.front()->first;
        return item;
    }

    // Mends child k of n after a removal: an empty child goes, an underfull one
    // is merged with a neighbour or takes items from it.
    static void Rebalance(Node *n, size_t k) {
        Node *c = n->kids[k].get();
        if (c->Width() == 0) {
            Unlink(c);
            n->kids.erase(n->kids.begin() + std::ptrdiff_t(k));
            return;
        }
        size_t minimum = c->leaf ? LeafMin : InnerMin;
        size_t maximum = c->leaf ? LeafMax : InnerMax;
        if (c->Width() >= minimum || n->kids.size() < 2)
            return;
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
            return;
        }
        size_t want = (a->Width() + b->Width()) / 2;
        if (a->leaf) {
            Shift(a->items, b->items, want);
        } else {
            Shift(a->kids, b->kids, want);
        }
        a->Refresh();
        b->Refresh();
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
    mutable Node *fingerLeaf_ = nullptr;
    mutable size_t fingerStart_ = 0;
};
