/*
 * Tests the editing calls of Map: erasing nodes alone or in bulk, moving them in the stored order,
 * reinserting them, and attaching and detaching documents. Each test starts from a small map whose
 * dirty flag is cleared, so it can check that a real edit sets the flag and a call that changes
 * nothing leaves it clear. Node order is read back through the ids, and indexOf is checked after
 * every move to see that the id index follows the vector.
 */
#include <gtest/gtest.h>

#include <string>

#include "map/map.h"

namespace velku {
namespace {

// Three nodes, links 1->2, 2->3, 3->1; node 2 carries two documents.
Map threeNodes() {
  Map m;
  // The links and attachments below rely on add giving the ids 1, 2 and 3 in turn, as the erase
  // test's expected order {1, 3} confirms.
  for (const char* t : {"one", "two", "three"}) m.add(0, 0, t, 208);
  m.connect(1, 2, "");
  m.connect(2, 3, "");
  m.connect(3, 1, "");
  m.attach(2, "a.pdf", "A");
  m.attach(2, "b.pdf", "B");
  m.attach(3, "c.pdf", "C");
  // Cleared so the tests can tell a changing edit from one that changes nothing.
  m.dirty = false;
  return m;
}

// The ids in stored order, which raise, lower and reinsert change.
std::vector<NodeId> order(const Map& m) {
  std::vector<NodeId> ids;
  for (const Node& n : m.nodes) ids.push_back(n.id);
  return ids;
}

TEST(MapErase, RemovesTheNodeItsDocumentsAndItsLinks) {
  Map m = threeNodes();
  // Node 2 takes the links 1->2 and 2->3 and both of its documents with it, leaving only 3->1 and
  // c.pdf; node 3 slides from index 2 to 1.
  m.erase(2);
  EXPECT_EQ(order(m), (std::vector<NodeId>{1, 3}));
  ASSERT_EQ(m.edges.size(), 1u);
  EXPECT_EQ(m.edges[0].from, 3u);
  ASSERT_EQ(m.docs.size(), 1u);
  EXPECT_EQ(m.docs[0].name, "c.pdf");
  EXPECT_EQ(m.indexOf(3), 1u);
  EXPECT_TRUE(m.dirty);
}

TEST(MapErase, OfAMissingIdChangesNothing) {
  Map m = threeNodes();
  Map before = m;
  m.erase(42);
  EXPECT_EQ(m, before);
}

TEST(MapOrder, RaiseAndLowerMoveAndReindex) {
  Map m = threeNodes();
  // Raise sends a node to the end and lower to the front: 1,2,3 becomes 2,3,1, then 3,2,1.
  m.raise(1);
  EXPECT_EQ(order(m), (std::vector<NodeId>{2, 3, 1}));
  EXPECT_EQ(m.indexOf(1), 2u);
  EXPECT_TRUE(m.dirty);
  m.lower(3);
  EXPECT_EQ(order(m), (std::vector<NodeId>{3, 2, 1}));
  EXPECT_EQ(m.indexOf(3), 0u);
}

TEST(MapOrder, RaisingTheLastOrLoweringTheFirstIsNoChange) {
  Map m = threeNodes();
  // 3 is already last, 1 already first and 42 names no node, so none of these moves anything or
  // sets dirty.
  m.raise(3);
  m.lower(1);
  m.raise(42);
  EXPECT_EQ(order(m), (std::vector<NodeId>{1, 2, 3}));
  EXPECT_FALSE(m.dirty);
}

TEST(MapReinsert, InsertsBeforeThePositionOrAtTheEnd) {
  Map m = threeNodes();
  Node n = *m.find(2);
  m.erase(2);
  m.reinsert(n, 1);
  EXPECT_EQ(order(m), (std::vector<NodeId>{1, 2, 3}));
  Node far;
  far.id = 20;
  // A position past the end appends, and next is pushed to one past the reinserted id, here 21.
  m.reinsert(far, 1000);
  EXPECT_EQ(order(m), (std::vector<NodeId>{1, 2, 3, 20}));
  EXPECT_EQ(m.next, 21u);
  EXPECT_EQ(m.find(20), &m.nodes[3]);
}

struct AttachCase {
  const char* name;
  std::vector<std::string> files;  // attached in turn to node 1
  std::vector<std::string> names;  // the names they get
};

// Lets gtest print only the case name, not the vectors, in its messages.
void PrintTo(const AttachCase& c, std::ostream* os) { *os << c.name; }


class MapAttach : public testing::TestWithParam<AttachCase> {};

TEST_P(MapAttach, NamesAreSafeAndUnique) {
  Map m;
  m.add(0, 0, "", 208);
  std::vector<std::string> got;
  for (const std::string& f : GetParam().files) got.push_back(m.attach(1, f, "x"));
  EXPECT_EQ(got, GetParam().names);
  EXPECT_EQ(m.find(1)->docs, got);
  ASSERT_EQ(m.docs.size(), got.size());
}

// Numbering goes before the last full stop, a name of only full stops becomes "document", and path
// characters turn into underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapAttach,
    testing::Values(
        AttachCase{"NumbersBeforeTheExtension", {"notes.pdf", "notes.pdf", "notes.pdf"},
                   {"notes.pdf", "notes (2).pdf", "notes (3).pdf"}},
        AttachCase{"NoExtension", {"README", "README"}, {"README", "README (2)"}},
        AttachCase{"OnlyFullStops", {"...", ".."}, {"document", "document (2)"}},
        AttachCase{"PathCharactersBecomeUnderscores", {"a/b:c.txt"}, {"a_b_c.txt"}},
        AttachCase{"LastFullStopSplits", {"x.tar.gz", "x.tar.gz"}, {"x.tar.gz", "x.tar (2).gz"}}),
    [](const testing::TestParamInfo<AttachCase>& i) { return std::string(i.param.name); });

TEST(MapAttachLongNames, NumberedNamesFitAndSurviveASaveAndLoad) {
  auto cjk = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\xe6\x96\x87";  // a three-byte character
    return s;
  };
  struct {
    std::string file;
    std::string secondEnds;
  } cases[] = {{std::string(116, 'p') + ".pdf", " (2).pdf"}, {cjk(40), " (2)"}, {cjk(38) + ".pdf", " (2).pdf"}};
  for (const auto& c : cases) {
    Map m;
    m.add(0, 0, "", 208);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) names.push_back(m.attach(1, c.file, std::to_string(i)));
    for (const std::string& n : names) {
      EXPECT_LE(n.size(), 120u) << n;
      // A name that safeName would alter would come back different after a save and load.
      EXPECT_EQ(safeName(n), n) << "a reload would change " << n;
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
    EXPECT_TRUE(names[1].ends_with(c.secondEnds)) << names[1];
    // The stem is cut between characters, never inside one.
    std::string stem = names[1].substr(0, names[1].size() - c.secondEnds.size());
    EXPECT_TRUE(c.file.starts_with(stem));
    // For the three-byte characters the stem must be a multiple of 3 bytes long.
    EXPECT_EQ(stem.size() % (c.file[0] == 'p' ? 1 : 3), 0u) << stem.size();
  }
}

TEST(MapAttach, KeepsCountingPastNineHundredNinetyNine) {
  Map m;
  m.add(0, 0, "", 208);
  // The first attach keeps "n.txt", so the 1001st becomes "n (1001).txt".
  for (int i = 0; i < 1001; ++i) m.attach(1, "n.txt", "");
  EXPECT_EQ(m.docs.back().name, "n (1001).txt");
  EXPECT_EQ(m.docs[m.docs.size() - 2].name, "n (1000).txt");
}

TEST(MapAttach, ToAMissingNodeChangesNothing) {
  Map m;
  EXPECT_EQ(m.attach(3, "a.pdf", "x"), "");
  EXPECT_TRUE(m.docs.empty());
  EXPECT_FALSE(m.dirty);
}

TEST(MapDetach, RemovesTheNameAndTheDocument) {
  Map m = threeNodes();
  EXPECT_TRUE(m.detach(2, "a.pdf"));
  EXPECT_EQ(m.find(2)->docs, (std::vector<std::string>{"b.pdf"}));
  EXPECT_EQ(m.doc("a.pdf"), nullptr);
  EXPECT_TRUE(m.dirty);
}

TEST(MapDetach, RefusesANameTheNodeDoesNotList) {
  Map m = threeNodes();
  EXPECT_FALSE(m.detach(2, "c.pdf"));  // in the store, but on node 3
  EXPECT_FALSE(m.detach(9, "a.pdf"));
  EXPECT_NE(m.doc("c.pdf"), nullptr);
  EXPECT_FALSE(m.dirty);
}

// eraseAll is erase of each id in turn: the same nodes, links, documents,
// index and dirty flag, also with ids named twice or by no node, and with
// two nodes that share an id (the later one goes first).
TEST(MapErase, AllAtOnceIsEachInTurn) {
  // The cases cover no ids, an id no node has, repeats, and id 4, which two nodes share.
  const std::vector<std::vector<NodeId>> cases = {{}, {9}, {2}, {3, 1}, {2, 2, 9, 1}, {4, 4}, {1, 2, 3, 4}};
  for (const std::vector<NodeId>& ids : cases) {
    Map m = threeNodes();
    m.add(50, 50, "four", 208);
    Node twin = *m.find(4);
    twin.title = "the other four";
    // The twin at the front shares id 4 with the node added last.
    m.reinsert(twin, 0);
    m.connect(4, 1, "");
    m.dirty = false;
    Map each = m;
    for (NodeId id : ids) each.erase(id);
    m.eraseAll(ids);
    SCOPED_TRACE(::testing::PrintToString(ids));
    EXPECT_EQ(m.nodes, each.nodes);
    EXPECT_EQ(m.edges, each.edges);
    EXPECT_EQ(m.docs, each.docs);
    EXPECT_TRUE(m == each);  // the index, next and dirty too
  }
}

TEST(MapDocs, LookupAndTotalSize) {
  Map m = threeNodes();
  ASSERT_NE(m.doc("b.pdf"), nullptr);
  EXPECT_EQ(m.doc("b.pdf")->bytes, "B");
  // Three one-byte documents give 3.
  EXPECT_EQ(m.docBytes(), 3u);
  EXPECT_EQ(Map{}.docBytes(), 0u);
}

// A copied store shares every document's buffer; erasing from one copy
// leaves the other's bytes whole.
TEST(MapDocs, CopiesShareBytesAndStayApart) {
  Map m = threeNodes();
  Map copy = m;
  for (std::size_t i = 0; i < m.docs.size(); ++i) EXPECT_TRUE(copy.docs[i].bytes.shares(m.docs[i].bytes));
  copy.erase(2);
  EXPECT_EQ(copy.docs.size(), 1u);
  ASSERT_EQ(m.docs.size(), 3u);
  EXPECT_EQ(m.docs[0].bytes, "A");
  // Equal bytes built apart do not share a buffer.
  EXPECT_FALSE(SharedBytes("A").shares(m.docs[0].bytes));
  EXPECT_EQ(SharedBytes(), "");
}

}  // namespace
}  // namespace velku
