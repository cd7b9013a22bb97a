#pragma once
// RowSequence: rows in an order, with their positions (not part of the public API).
//
// A B+ tree that counts the rows below each child: the row at a position, the
// position of a row (by a binary search in the order) and an insert or an
// erase at a position each cost O(log n), so a posted row finds its place in a
// view of any size without shifting or renumbering the others. Reading the
// positions one after another (a walk, a grid) stays in the same leaf.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace kolvu::db {

template <typename T> class RowSequence {
    struct Node;

public:
    RowSequence() = default;
    ~RowSequence() { clear(); }
    RowSequence(const RowSequence&) = delete;
    RowSequence& operator=(const RowSequence&) = delete;

    size_t size() const { return m_root ? m_root->size : 0; }
    // The memory the tree's nodes take.
    size_t bytes() const { return nodes(m_root) * sizeof(Node); }
    bool empty() const { return size() == 0; }

    void clear() {
        destroy(m_root);
        m_root = nullptr;
        ++m_version;
    }

    // The leaves of a tree built full, filled row by row (a read in pieces
    // builds them as its rows come, so that taking them on costs little).
    class Builder {
    public:
        Builder() = default;
        ~Builder() {
            for (Node* leaf : m_leaves) {
                delete leaf;
            }
        }
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;
        void add(T* row) {
            if (m_leaves.empty() || size_t(m_leaves.back()->count) == kFill) {
                m_leaves.push_back(new Node(true));
            }
            Node* leaf = m_leaves.back();
            leaf->rows[leaf->count++] = row;
            ++leaf->size;
            ++m_size;
        }
        size_t size() const { return m_size; }

    private:
        friend class RowSequence;
        std::vector<Node*> m_leaves;
        size_t m_size = 0;
    };

    // The rows in order (the tree is built full, in O(n)).
    void assign(const std::vector<T*>& rows) {
        Builder built;
        for (T* row : rows) {
            built.add(row);
        }
        assign(built);
    }

    // The rows a builder holds, in its order; the builder is empty afterwards.
    void assign(Builder& built) {
        clear();
        std::vector<Node*> level;
        level.swap(built.m_leaves);
        built.m_size = 0;
        if (level.empty()) {
            return;
        }
        while (level.size() > 1) {
            std::vector<Node*> above;
            for (size_t from = 0; from < level.size(); from += kFanFill) {
                Node* node = new Node(false);
                node->count = int(std::min(kFanFill, level.size() - from));
                for (int i = 0; i < node->count; ++i) {
                    Node* child = level[from + size_t(i)];
                    node->children[i] = child;
                    node->sizes[i] = child->size;
                    node->firsts[i] = first(child);
                    node->size += child->size;
                }
                above.push_back(node);
            }
            level.swap(above);
        }
        m_root = level.front();
    }

    T* at(size_t index) const {
        if (m_hintLeaf && m_hintVersion == m_version && index >= m_hintStart &&
            index < m_hintStart + size_t(m_hintLeaf->count)) {
            return m_hintLeaf->rows[index - m_hintStart];
        }
        const Node* node = m_root;
        size_t start = 0;
        while (!node->leaf) {
            int i = 0;
            while (index - start >= node->sizes[i]) {
                start += node->sizes[i];
                ++i;
            }
            node = node->children[i];
        }
        m_hintLeaf = node;
        m_hintStart = start;
        m_hintVersion = m_version;
        return node->rows[index - start];
    }

    // The first position whose row is not before `probe` (less(a, b): a comes before b).
    template <typename Less> size_t lowerBound(const T* probe, Less less) const {
        return bound(probe, [&less](const T* row, const T* p) { return !less(row, p); });
    }
    // The first position whose row comes after `probe`.
    template <typename Less> size_t upperBound(const T* probe, Less less) const {
        return bound(probe, [&less](const T* row, const T* p) { return less(p, row); });
    }

    void insert(size_t index, T* row) {
        ++m_version;
        if (!m_root) {
            m_root = new Node(true);
        }
        Path path;
        Node* leaf = descend(index, path, +1);
        const int at = int(index - path.leafStart);
        std::memmove(leaf->rows + at + 1, leaf->rows + at, size_t(leaf->count - at) * sizeof(T*));
        leaf->rows[at] = row;
        ++leaf->count;
        if (at == 0) {
            refreshFirsts(path);
        }
        if (leaf->count == kLeaf) {
            split(path);
        }
    }

    void erase(size_t index) {
        ++m_version;
        Path path;
        Node* leaf = descend(index, path, -1);
        const int at = int(index - path.leafStart);
        std::memmove(leaf->rows + at, leaf->rows + at + 1, size_t(leaf->count - at - 1) * sizeof(T*));
        --leaf->count;
        if (m_root->size == 0) {
            clear();
            return;
        }
        if (leaf->count == 0) {
            removeEmpty(path);
        } else if (at == 0) {
            refreshFirsts(path);
        }
        // A root with one child gives way to it.
        while (!m_root->leaf && m_root->count == 1) {
            Node* child = m_root->children[0];
            m_root->count = 0;
            delete m_root;
            m_root = child;
        }
    }

    // Calls visit(row) for the rows from `index` on until it returns false.
    template <typename Visit> void forEachFrom(size_t index, Visit visit) const {
        for (size_t i = index; i < size();) {
            at(i); // puts the hint on the leaf of row i
            const Node* leaf = m_hintLeaf;
            for (int j = int(i - m_hintStart); j < leaf->count; ++j, ++i) {
                if (!visit(leaf->rows[j])) {
                    return;
                }
            }
        }
    }

    // The same, calling ahead(row) for the row `distance` positions further on
    // (within its leaf), so that a scan can fetch its memory before it needs it.
    template <typename Visit, typename Ahead>
    void forEachFrom(size_t index, Visit visit, Ahead ahead, int distance) const {
        for (size_t i = index; i < size();) {
            at(i);
            const Node* leaf = m_hintLeaf;
            int j = int(i - m_hintStart);
            for (int k = j; k < std::min(leaf->count, j + distance); ++k) {
                ahead(leaf->rows[k]);
            }
            for (; j < leaf->count; ++j, ++i) {
                if (j + distance < leaf->count) {
                    ahead(leaf->rows[j + distance]);
                }
                if (!visit(leaf->rows[j])) {
                    return;
                }
            }
        }
    }

private:
    static constexpr int kLeaf = 128; // a leaf splits when it is full
    static constexpr int kFan = 64;
    static constexpr size_t kFill = 96; // rows of a leaf built by assign()
    static constexpr size_t kFanFill = 48;

    struct Node {
        explicit Node(bool isLeaf) : leaf(isLeaf) {}
        bool leaf;
        int count = 0;
        size_t size = 0; // rows below
        // Leaves: the rows. Inner nodes: the children, their row counts and first rows.
        T* rows[kLeaf];
        Node* children[kFan];
        size_t sizes[kFan];
        T* firsts[kFan];
    };
    struct Path {
        Node* nodes[24];
        int taken[24]; // the child taken in nodes[i]
        int depth = 0;
        size_t leafStart = 0;
    };

    static T* first(const Node* node) {
        while (!node->leaf) {
            node = node->children[0];
        }
        return node->count > 0 ? node->rows[0] : nullptr;
    }

    static size_t nodes(const Node* node) {
        if (!node) {
            return 0;
        }
        size_t count = 1;
        if (!node->leaf) {
            for (int i = 0; i < node->count; ++i) {
                count += nodes(node->children[i]);
            }
        }
        return count;
    }

    static void destroy(Node* node) {
        if (!node) {
            return;
        }
        if (!node->leaf) {
            for (int i = 0; i < node->count; ++i) {
                destroy(node->children[i]);
            }
        }
        delete node;
    }

    template <typename After> size_t bound(const T* probe, After isAfter) const {
        // isAfter(row, probe) is false for the rows before the bound, true from it on.
        if (!m_root) {
            return 0;
        }
        const Node* node = m_root;
        size_t start = 0;
        while (!node->leaf) {
            // The last child whose first row lies before the bound.
            int lo = 1;
            int hi = node->count;
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (isAfter(node->firsts[mid], probe)) {
                    hi = mid;
                } else {
                    lo = mid + 1;
                }
            }
            const int child = lo - 1;
            for (int i = 0; i < child; ++i) {
                start += node->sizes[i];
            }
            node = node->children[child];
        }
        int lo = 0;
        int hi = node->count;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (isAfter(node->rows[mid], probe)) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return start + size_t(lo);
    }

    // Walks to the leaf of position index, changing the row counts on the way
    // by `change`: +1 for an insert (index may be size(): the end), -1 for an erase.
    Node* descend(size_t index, Path& path, int change) {
        Node* node = m_root;
        size_t start = 0;
        path.depth = 0;
        while (!node->leaf) {
            int i = 0;
            size_t remaining = index - start;
            // An insert may go to the end of a child, an erase takes a row inside it.
            while (i < node->count - 1 &&
                   (change > 0 ? remaining > node->sizes[i] : remaining >= node->sizes[i])) {
                remaining -= node->sizes[i];
                start += node->sizes[i];
                ++i;
            }
            node->size = size_t(std::ptrdiff_t(node->size) + change);
            node->sizes[i] = size_t(std::ptrdiff_t(node->sizes[i]) + change);
            path.nodes[path.depth] = node;
            path.taken[path.depth] = i;
            ++path.depth;
            node = node->children[i];
        }
        node->size = size_t(std::ptrdiff_t(node->size) + change);
        path.leafStart = start;
        path.nodes[path.depth] = node;
        return node;
    }

    // After the first row of the path's leaf changed.
    void refreshFirsts(const Path& path) {
        for (int d = path.depth - 1; d >= 0; --d) {
            Node* node = path.nodes[d];
            const int slot = path.taken[d];
            node->firsts[slot] = first(path.nodes[d + 1]);
            if (slot != 0) {
                break;
            }
        }
    }

    // The path's leaf is full: it splits, and so may the nodes above it.
    void split(Path& path) {
        for (int d = path.depth; d >= 0; --d) {
            Node* node = path.nodes[d];
            const int limit = node->leaf ? kLeaf : kFan;
            if (node->count < limit) {
                return;
            }
            Node* right = new Node(node->leaf);
            const int keep = node->count / 2;
            right->count = node->count - keep;
            if (node->leaf) {
                std::copy_n(node->rows + keep, right->count, right->rows);
                right->size = size_t(right->count);
            } else {
                std::copy_n(node->children + keep, right->count, right->children);
                std::copy_n(node->sizes + keep, right->count, right->sizes);
                std::copy_n(node->firsts + keep, right->count, right->firsts);
                for (int i = 0; i < right->count; ++i) {
                    right->size += right->sizes[i];
                }
            }
            node->count = keep;
            node->size -= right->size;
            if (d == 0) {
                Node* root = new Node(false);
                root->count = 2;
                root->children[0] = node;
                root->children[1] = right;
                root->sizes[0] = node->size;
                root->sizes[1] = right->size;
                root->firsts[0] = first(node);
                root->firsts[1] = first(right);
                root->size = node->size + right->size;
                m_root = root;
                return;
            }
            Node* parent = path.nodes[d - 1];
            const int slot = path.taken[d - 1];
            const int after = parent->count - slot - 1;
            std::memmove(parent->children + slot + 2, parent->children + slot + 1,
                         size_t(after) * sizeof(Node*));
            std::memmove(parent->sizes + slot + 2, parent->sizes + slot + 1, size_t(after) * sizeof(size_t));
            std::memmove(parent->firsts + slot + 2, parent->firsts + slot + 1, size_t(after) * sizeof(T*));
            parent->children[slot + 1] = right;
            parent->sizes[slot] = node->size;
            parent->sizes[slot + 1] = right->size;
            parent->firsts[slot + 1] = first(right);
            ++parent->count;
        }
    }

    // The path's leaf is empty: it goes, and so do the nodes it leaves empty.
    void removeEmpty(const Path& path) {
        int d = path.depth;
        while (d > 0 && path.nodes[d]->count == 0) {
            Node* parent = path.nodes[d - 1];
            const int slot = path.taken[d - 1];
            const int after = parent->count - slot - 1;
            std::memmove(parent->children + slot, parent->children + slot + 1, size_t(after) * sizeof(Node*));
            std::memmove(parent->sizes + slot, parent->sizes + slot + 1, size_t(after) * sizeof(size_t));
            std::memmove(parent->firsts + slot, parent->firsts + slot + 1, size_t(after) * sizeof(T*));
            --parent->count;
            delete path.nodes[d];
            --d;
        }
        // The first rows of the nodes that stay may have changed.
        for (int u = d - 1; u >= 0; --u) {
            path.nodes[u]->firsts[path.taken[u]] = first(path.nodes[u + 1]);
        }
    }

    Node* m_root = nullptr;
    size_t m_version = 0; // changes with the tree: the hint of at() is then stale
    mutable const Node* m_hintLeaf = nullptr;
    mutable size_t m_hintStart = 0;
    mutable size_t m_hintVersion = 0;
};

} // namespace kolvu::db
