#pragma once

#include "store/document_store.h"

#include <QDate>

#include <random>
#include <string>

// A document as years of daily use leave it: `tasks` names of about 25 characters and one
// history entry per day for `days` days, each with about 60 % of the tasks done. The same
// seed gives the same document. Days stand oldest first, as the program writes them, or newest
// first, as a file edited by other tools may hold them.
inline Document generated_document(int days, int tasks, unsigned seed = 1,
                                   bool newest_first = false)
{
    static const char *const words[] = {"Read",    "Walk",  "Write", "Water",  "Practice",
                                        "Stretch", "Call",  "Plan",  "Review", "Clean",
                                        "the",     "dog",   "piano", "plants", "journal",
                                        "inbox",   "notes", "mom",   "garden", "budget"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> word(0, std::size(words) - 1);
    std::bernoulli_distribution done(0.6);

    Json document = empty_document().to_json();
    std::vector<std::string> names;
    while (static_cast<int>(names.size()) < tasks) {
        std::string name = std::to_string(names.size() + 1) + ".";
        while (name.size() < 22)
            name += std::string(" ") + words[word(random)];
        names.push_back(name);
        document["items"].push_back(name);
    }
    const QDate first(2016, 1, 1);
    // Appended as the parser appends, without searching the days before for the same name.
    auto &history = document["history"].get_ref<Json::object_t &>();
    for (int i = 0; i < days; ++i) {
        Json entry = Json::array();
        for (const std::string &name : names) {
            if (done(random))
                entry.push_back(name);
        }
        const int day = newest_first ? days - 1 - i : i;
        history.emplace_back(day_key(first.addDays(day)), std::move(entry));
    }
    return Document(document);
}
