// SPDX-License-Identifier: MIT
// LIST: every operation on nodes on the stack, with the whole ring checked
// after each step (both directions, every link mutual, walks ending at null).
#include <gtest/gtest.h>

#include <vector>

#include "list/list.h"

namespace {

using namespace tessrel::detail;
using Nodes = std::vector<ListNode *>;

// The ring holds exactly `members`, in order: following next from the
// sentinel meets them and comes back, following prev meets them in reverse,
// every node's neighbours point back at it, and the public walks yield the
// members and then null. An empty list is a sentinel linked to itself.
testing::AssertionResult Ring(ListNode *s, const Nodes &members) {
    ListNode *n = s;
    for (size_t i = 0; i <= members.size(); ++i) {
        if (!n->next || !n->prev) return testing::AssertionFailure() << "null link at step " << i;
        if (n->next->prev != n) return testing::AssertionFailure() << "next->prev broken at step " << i;
        if (n->prev->next != n) return testing::AssertionFailure() << "prev->next broken at step " << i;
        ListNode *want = i < members.size() ? members[i] : s;
        if (n->next != want) return testing::AssertionFailure() << "next of step " << i << " is not the expected node";
        n = n->next;
    }
    n = s;
    for (size_t i = members.size(); i-- > 0;) {
        n = n->prev;
        if (n != members[i]) return testing::AssertionFailure() << "prev walk differs at member " << i;
    }
    if (n->prev != s) return testing::AssertionFailure() << "prev walk does not end at the sentinel";

    Nodes fwd, back;
    for (ListNode *m = ListFirst(s); m && fwd.size() <= members.size(); m = ListNext(s, m)) fwd.push_back(m);
    for (ListNode *m = ListLast(s); m && back.size() <= members.size(); m = ListPrev(s, m)) back.insert(back.begin(), m);
    if (fwd != members) return testing::AssertionFailure() << "ListFirst/ListNext walk differs";
    if (back != members) return testing::AssertionFailure() << "ListLast/ListPrev walk differs";
    return testing::AssertionSuccess();
}

testing::AssertionResult Unlinked(const ListNode &n) {
    if (n.next || n.prev) return testing::AssertionFailure() << "a removed node keeps a link";
    return testing::AssertionSuccess();
}

class ListTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(s, nullptr); }
    void TearDown() override { ListDestroy(s); }

    // Members x, y, z, added at the tail in that order.
    void fill() {
        for (ListNode *n : {&x, &y, &z}) ListAddTail(s, n);
        ASSERT_TRUE(Ring(s, {&x, &y, &z}));
    }

    ListNode *s = ListCreate();
    ListNode x{}, y{}, z{}, q{};
};

TEST_F(ListTest, NewListIsEmpty) {
    EXPECT_TRUE(Ring(s, {}));
    EXPECT_EQ(ListFirst(s), nullptr);
    EXPECT_EQ(ListLast(s), nullptr);
    int calls = 0;
    EXPECT_EQ(ListForEach(s, &calls, [](void *arg, ListNode *) { return ++*static_cast<int *>(arg); }), 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(ListTest, AddTailAppends) {
    ListAddTail(s, &x);
    EXPECT_TRUE(Ring(s, {&x}));
    ListAddTail(s, &y);
    EXPECT_TRUE(Ring(s, {&x, &y}));
    ListAddTail(s, &z);
    EXPECT_TRUE(Ring(s, {&x, &y, &z}));
}

TEST_F(ListTest, AddHeadPrepends) {
    ListAddHead(s, &x);
    EXPECT_TRUE(Ring(s, {&x}));
    ListAddHead(s, &y);
    EXPECT_TRUE(Ring(s, {&y, &x}));
    ListAddHead(s, &z);
    EXPECT_TRUE(Ring(s, {&z, &y, &x}));
}

TEST_F(ListTest, RemoveFromAnywhere) {
    struct Case {
        const char *what;
        size_t members;  // x, y, z taken in that order
        size_t removed;  // index of the node to remove
    };
    for (const Case &c : {Case{"only", 1, 0}, Case{"first", 3, 0}, Case{"middle", 3, 1}, Case{"last", 3, 2}}) {
        SCOPED_TRACE(c.what);
        ListNode *l = ListCreate();
        ASSERT_NE(l, nullptr);
        ListNode nodes[3]{};
        Nodes members;
        for (size_t i = 0; i < c.members; ++i) {
            ListAddTail(l, &nodes[i]);
            members.push_back(&nodes[i]);
        }
        ListRemove(l, members[c.removed]);
        EXPECT_TRUE(Unlinked(nodes[c.removed]));
        members.erase(members.begin() + static_cast<ptrdiff_t>(c.removed));
        EXPECT_TRUE(Ring(l, members));
        ListDestroy(l);
    }
}

// A moving node takes a member's place, wherever it stands; the member
// leaves with null links.
TEST_F(ListTest, ReplaceTakesTheMembersPlace) {
    struct Case {
        const char *what;
        size_t members;   // x, y, z taken in that order
        size_t replaced;  // index of the node that q replaces
    };
    for (const Case &c : {Case{"only", 1, 0}, Case{"first", 3, 0}, Case{"middle", 3, 1}, Case{"last", 3, 2}}) {
        SCOPED_TRACE(c.what);
        ListNode l, nodes[3]{}, moved{};
        ListInit(&l);  // a sentinel in place, as the C++ handles keep theirs
        ASSERT_TRUE(Ring(&l, {}));
        Nodes members;
        for (size_t i = 0; i < c.members; ++i) {
            ListAddTail(&l, &nodes[i]);
            members.push_back(&nodes[i]);
        }
        ListReplace(&l, members[c.replaced], &moved);
        EXPECT_TRUE(Unlinked(nodes[c.replaced]));
        members[c.replaced] = &moved;
        EXPECT_TRUE(Ring(&l, members));
    }
}

// Every member of one list moves behind the last of another, in order; the
// one left behind is empty. An empty one moves nothing.
TEST_F(ListTest, SpliceTailMovesAWholeList) {
    ListNode from;
    ListInit(&from);
    ListAddTail(s, &x);
    ListSpliceTail(s, &from);
    EXPECT_TRUE(Ring(s, {&x}));
    EXPECT_TRUE(Ring(&from, {}));
    ListAddTail(&from, &y);
    ListAddTail(&from, &z);
    ListSpliceTail(s, &from);
    EXPECT_TRUE(Ring(s, {&x, &y, &z}));
    EXPECT_TRUE(Ring(&from, {}));
    ListSpliceTail(&from, s);  // into an empty list
    EXPECT_TRUE(Ring(&from, {&x, &y, &z}));
    EXPECT_TRUE(Ring(s, {}));
}

TEST_F(ListTest, RemovingEveryMemberLeavesTheSentinelAlone) {
    fill();
    ListRemove(s, &y);
    EXPECT_TRUE(Ring(s, {&x, &z}));
    ListRemove(s, &z);
    EXPECT_TRUE(Ring(s, {&x}));
    ListRemove(s, &x);
    EXPECT_TRUE(Ring(s, {}));
    EXPECT_EQ(s->next, s);
    EXPECT_EQ(s->prev, s);
    for (ListNode *n : {&x, &y, &z}) EXPECT_TRUE(Unlinked(*n));
    // A removed node can join again.
    ListAddHead(s, &y);
    EXPECT_TRUE(Ring(s, {&y}));
    ListRemove(s, &y);
}

TEST_F(ListTest, InsertBesideANodeOrTheSentinel) {
    struct Case {
        const char *what;
        bool after;
        int at;  // -1: the sentinel, else index into x, y, z
        size_t expectedIndex;
    };
    const Case cases[] = {
        {"after the sentinel goes first", true, -1, 0}, {"before the sentinel goes last", false, -1, 3},
        {"after the first", true, 0, 1},                {"after the last", true, 2, 3},
        {"before the first", false, 0, 0},              {"before the middle", false, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ListNode *l = ListCreate();
        ASSERT_NE(l, nullptr);
        ListNode nodes[3]{}, n{};
        Nodes members;
        for (ListNode &m : nodes) {
            ListAddTail(l, &m);
            members.push_back(&m);
        }
        ListNode *p = c.at < 0 ? l : &nodes[c.at];
        if (c.after)
            ListInsertAfter(l, p, &n);
        else
            ListInsertBefore(l, p, &n);
        members.insert(members.begin() + static_cast<ptrdiff_t>(c.expectedIndex), &n);
        EXPECT_TRUE(Ring(l, members));
        ListDestroy(l);
    }
}

TEST_F(ListTest, InsertIntoAnEmptyListBesideTheSentinel) {
    ListInsertAfter(s, s, &x);
    EXPECT_TRUE(Ring(s, {&x}));
    ListRemove(s, &x);
    ListInsertBefore(s, s, &x);
    EXPECT_TRUE(Ring(s, {&x}));
    ListRemove(s, &x);
}

struct Visits {
    Nodes seen;
    size_t stopAt = 0;  // 1-based; 0: never stop
    int stopValue = 0;
};

int record(void *arg, ListNode *n) {
    auto *v = static_cast<Visits *>(arg);
    v->seen.push_back(n);
    return v->seen.size() == v->stopAt ? v->stopValue : 0;
}

TEST_F(ListTest, ForEachVisitsFirstToLast) {
    fill();
    Visits all;
    EXPECT_EQ(ListForEach(s, &all, record), 0);
    EXPECT_EQ(all.seen, (Nodes{&x, &y, &z}));
    EXPECT_TRUE(Ring(s, {&x, &y, &z}));
}

TEST_F(ListTest, ForEachStopsAtTheFirstNonzeroResult) {
    fill();
    Visits v;
    v.stopAt = 2;
    v.stopValue = -7;
    EXPECT_EQ(ListForEach(s, &v, record), -7);
    EXPECT_EQ(v.seen, (Nodes{&x, &y}));
}

TEST_F(ListTest, ForEachReadsNextAfterTheVisitorReturns) {
    // A visitor may link a node behind the one it is given: the walk then
    // meets it, since the current node's next is read after the visit.
    fill();
    struct Ctx {
        ListNode *list, *behind, *extra;
        Nodes seen;
    } ctx{s, &x, &q, {}};
    auto visit = [](void *arg, ListNode *n) {
        auto *c = static_cast<Ctx *>(arg);
        c->seen.push_back(n);
        if (n == c->behind) ListInsertAfter(c->list, n, c->extra);
        return 0;
    };
    EXPECT_EQ(ListForEach(s, &ctx, visit), 0);
    EXPECT_EQ(ctx.seen, (Nodes{&x, &q, &y, &z}));
    EXPECT_TRUE(Ring(s, {&x, &q, &y, &z}));
}

}  // namespace
