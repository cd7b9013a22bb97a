// The ordered row sequence against a plain vector: positions, inserts, erases
// and binary searches must agree after any mix of operations, across splits of
// leaves and inner nodes and the removal of emptied ones.

#include "platform/db/RowSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace kolvu::db::test {
namespace {

struct Item {
    int value;
};

bool before(const Item* a, const Item* b) {
    return a->value < b->value;
}

void expectSame(const RowSequence<Item>& sequence, const std::vector<Item*>& model, const char* when) {
    ASSERT_EQ(sequence.size(), model.size()) << when;
    for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(sequence.at(i), model[i]) << when << " at " << i;
    }
    std::vector<Item*> walked;
    sequence.forEachFrom(0, [&walked](Item* item) {
        walked.push_back(item);
        return true;
    });
    EXPECT_EQ(walked, model) << when;
}

TEST(RowSequence, AgreesWithAVectorThroughInsertsAndErases) {
    struct Case {
        const char* name;
        int start;      // rows built at once
        int operations; // random inserts and erases after that
        int eraseShare; // in percent
    };
    for (const Case& c :
         {Case{"empty, growing", 0, 3000, 20}, Case{"one leaf", 50, 400, 50},
          Case{"built large, shrinking", 20000, 25000, 80}, Case{"built large, growing", 20000, 20000, 10}}) {
        std::mt19937 random(7);
        std::vector<std::unique_ptr<Item>> items;
        std::vector<Item*> model;
        for (int i = 0; i < c.start; ++i) {
            items.push_back(std::make_unique<Item>(Item{i * 10}));
            model.push_back(items.back().get());
        }
        RowSequence<Item> sequence;
        sequence.assign(model);
        expectSame(sequence, model, c.name);
        for (int op = 0; op < c.operations; ++op) {
            if (!model.empty() && int(random() % 100) < c.eraseShare) {
                const size_t at = random() % model.size();
                // Erasing at the front and the back as well as inside.
                const size_t index = op % 7 == 0 ? 0 : (op % 7 == 1 ? model.size() - 1 : at);
                sequence.erase(index);
                model.erase(model.begin() + std::ptrdiff_t(index));
            } else {
                items.push_back(std::make_unique<Item>(Item{int(random() % 1000000)}));
                Item* item = items.back().get();
                const size_t index = sequence.upperBound(item, before);
                const auto expected = std::upper_bound(model.begin(), model.end(), item, before);
                ASSERT_EQ(index, size_t(expected - model.begin())) << c.name << " op " << op;
                sequence.insert(index, item);
                model.insert(expected, item);
            }
            if (op % 997 == 0) {
                expectSame(sequence, model, c.name);
            }
        }
        expectSame(sequence, model, c.name);
        // Every row is found at its own position again.
        for (size_t i = 0; i < model.size(); i += 13) {
            const size_t lower = sequence.lowerBound(model[i], before);
            EXPECT_EQ(model[lower]->value, model[i]->value) << c.name;
            EXPECT_LE(lower, i) << c.name;
        }
        while (!model.empty()) {
            sequence.erase(model.size() / 2);
            model.erase(model.begin() + std::ptrdiff_t(model.size() / 2));
        }
        EXPECT_TRUE(sequence.empty()) << c.name;
        // An emptied sequence takes rows again.
        Item again{5};
        sequence.insert(0, &again);
        EXPECT_EQ(sequence.at(0), &again) << c.name;
    }
}

} // namespace
} // namespace kolvu::db::test
