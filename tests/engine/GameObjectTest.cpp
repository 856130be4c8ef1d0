#include "engine/core/GameObject.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

// root ─ panel ─ button "Ok"
//      │       └ label
//      └ other ─ button "Ok" (a later one of the same name)
TEST(GameObject, FindInSubtreeTakesTheFirstMatchDepthFirstActiveOrNot) {
    GameObject root("Root");
    GameObject& panel = root.CreateChild("Panel");
    GameObject& first = panel.CreateChild("Ok");
    panel.CreateChild("Label");
    GameObject& other = root.CreateChild("Other");
    GameObject& second = other.CreateChild("Ok");
    panel.SetActive(false);

    EXPECT_EQ(root.FindInSubtree("Root"), &root);
    EXPECT_EQ(root.FindInSubtree("Ok"), &first);
    EXPECT_EQ(other.FindInSubtree("Ok"), &second);
    EXPECT_EQ(first.FindInSubtree("Label"), nullptr); // a sibling is not in the subtree
    EXPECT_EQ(root.FindInSubtree("O"), nullptr);      // names match exactly
    EXPECT_EQ(root.FindInSubtree(""), nullptr);
}

} // namespace
} // namespace engine
