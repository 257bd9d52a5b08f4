/*
 * Performs a three-way merge of site records by matching entries between lists, overlaying one
 * side's changes on the other's records, and then rebuilding and numbering the tree. Records are
 * first brought to a canonical byte form, because field comparison and content keys work on raw
 * bytes. MatchSiteLists pairs base with theirs by identity, while ours is tied to the base by the
 * index each entry carries. The merge keeps its entries in parallel arrays and marks deletions
 * instead of erasing, so indexes stay valid until PreOrder lays out the final list. Parents are
 * list indexes throughout; node numbers are made only in NumberedRecords.
 */
#include "orbisk/SiteFileMerge.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

namespace {

// The fields of a record that the merge takes one by one: a program's
// change to one of them wins over another's change to another.
struct tagField {
    // Counted from the start of FILE_NODE, not from its item part; fields inside the item add
    // kItem.
    size_t offset;
    size_t size;
    bool text;  // a zero-terminated text: what follows its end is not compared
};

constexpr size_t kItem = offsetof(FILE_NODE, item);

// Together these entries cover the record from name to its end, so two canonical records differ in
// content exactly when one of these fields differs. The node and parent numbers are left out
// because they only express position. A login table is a single field: a change to one login takes
// all ten entries along.
const tagField kFields[] = {
    {offsetof(FILE_NODE, name), sizeof(FILE_NODE::name), true},
    {offsetof(FILE_NODE, folder), 1, false},
    {offsetof(FILE_NODE, dialOut), 1, false},
    {offsetof(FILE_NODE, phone), sizeof(FILE_NODE::phone), true},
    {offsetof(FILE_NODE, dialIn), sizeof(FILE_NODE::dialIn), true},
    {offsetof(FILE_NODE, reserved), sizeof(FILE_NODE::reserved), false},
    {kItem + offsetof(FileItemType, serial), sizeof(FileItemType::serial), true},
    {kItem + offsetof(FileItemType, ip), 4, false},
    {kItem + offsetof(FileItemType, mac), 6, false},
    {kItem + offsetof(FileItemType, address), sizeof(FileItemType::address), true},
    {kItem + offsetof(FileItemType, reserved), 2, false},
    {kItem + offsetof(FileItemType, passwordSaved), 4, false},
    {kItem + offsetof(FileItemType, passwordSaved) + 4, 4, false},
    {kItem + offsetof(FileItemType, passwordSaved) + 8, 4, false},
    {kItem + offsetof(FileItemType, login0), sizeof(tagSiteLogin), false},
    {kItem + offsetof(FileItemType, logins1), sizeof(FileItemType::logins1), false},
    {kItem + offsetof(FileItemType, logins2), sizeof(FileItemType::logins2), false},
    {kItem + offsetof(FileItemType, port1), 4, false},
    {kItem + offsetof(FileItemType, port2), 4, false},
    {kItem + offsetof(FileItemType, port3), 4, false},
    {kItem + offsetof(FileItemType, model), sizeof(FileItemType::model), true},
    {kItem + offsetof(FileItemType, swVersion), sizeof(FileItemType::swVersion), true},
};

uint8_t* Bytes(FILE_NODE& r)
{
    return reinterpret_cast<uint8_t*>(&r);
}

const uint8_t* Bytes(const FILE_NODE& r)
{
    return reinterpret_cast<const uint8_t*>(&r);
}

// A text that fills its field has no terminating zero; n then equals size and nothing is cleared.
// A 16-character password therefore keeps its last character.
void ClearAfterEnd(char* text, size_t size)
{
    const size_t n = FieldLength(text, size);
    if (n < size)
        std::memset(text + n, 0, size - n);
}

// Logins are not marked as text in kFields because each holds two strings, so their ends are
// cleared here one by one.
void ClearLoginTail(tagSiteLogin& login)
{
    ClearAfterEnd(login.user, sizeof login.user);
    ClearAfterEnd(login.password, sizeof login.password);
}

// What a text field holds after its end, and what lies beyond a login
// table's end, is not content: it is cleared so that bytes compare as the
// texts do.
FILE_NODE Canonical(const FILE_NODE& in)
{
    // Works on a copy, so the caller's record keeps its bytes.
    FILE_NODE r = in;
    for (const tagField& f : kFields) {
        if (f.text)
            ClearAfterEnd(reinterpret_cast<char*>(Bytes(r) + f.offset), f.size);
    }
    ClearLoginTail(r.item.login0);
    for (tagSiteLogin* table : {r.item.logins1, r.item.logins2}) {
        for (int i = 0; i < kLoginTableSize; ++i)
            ClearLoginTail(table[i]);
    }
    return r;
}

// Both records must be canonical, otherwise leftovers behind a text's end would count as a change.
bool FieldEqual(const FILE_NODE& a, const FILE_NODE& b, const tagField& f)
{
    return std::memcmp(Bytes(a) + f.offset, Bytes(b) + f.offset, f.size) == 0;
}

void TakeField(FILE_NODE& to, const FILE_NODE& from, const tagField& f)
{
    std::memcpy(Bytes(to) + f.offset, Bytes(from) + f.offset, f.size);
}

std::string Text(const char* field, size_t size)
{
    return std::string(field, FieldLength(field, size));
}

// Skips the two leading numbers, 8 bytes, and takes the remaining 1056 bytes as they are. The
// explicit length keeps zero bytes inside the key. Only keys of canonical records can be compared.
std::string ContentKey(const FILE_NODE& r)
{
    return std::string(reinterpret_cast<const char*>(Bytes(r)) + offsetof(FILE_NODE, name),
                       sizeof(FILE_NODE) - offsetof(FILE_NODE, name));
}

// The identities of a recorder, strongest first; an empty key is none.
using KeyOf = std::function<std::string(const FILE_NODE&)>;

std::vector<KeyOf> RecorderKeys()
{
    return {
        [](const FILE_NODE& r) {
            return MacIsZero(r.item.mac) ? std::string()
                                         : "m" + std::string(reinterpret_cast<const char*>(r.item.mac), 6);
        },
        [](const FILE_NODE& r) {
            const std::string serial = Text(r.item.serial, sizeof r.item.serial);
            return serial.empty() ? std::string() : "s" + serial;
        },
        [](const FILE_NODE& r) {
            const std::string phone = Text(r.phone, sizeof r.phone);
            // A telephone number identifies a recorder only while its dial-out flag is set.
            return !r.dialOut || phone.empty() ? std::string() : "p" + phone;
        },
        [](const FILE_NODE& r) {
            const std::string address = Text(r.item.address, sizeof r.item.address);
            // Port 3 is part of the key, so recorders reached through one address on different
            // settings ports stay separate.
            return address.empty() ? std::string() : "a" + address + "/" + std::to_string(r.item.port3);
        },
        [](const FILE_NODE& r) {
            return r.item.ip == 0 ? std::string() : "i" + std::to_string(r.item.ip) + "/" + std::to_string(r.item.port3);
        },
    };
}

// Two recorders whose MACs (or serials) are both given and differ are two
// recorders, whatever else they share.
bool MayBeSameRecorder(const FILE_NODE& a, const FILE_NODE& b)
{
    // Folders are told apart by name, place and contents, so the identity checks do not apply to
    // them.
    if (a.folder || b.folder)
        return true;
    // This is what stops a weaker key from joining two devices: with equal addresses but different
    // MACs the pair is refused. A MAC given on one side only does not decide.
    if (!MacIsZero(a.item.mac) && !MacIsZero(b.item.mac) && std::memcmp(a.item.mac, b.item.mac, 6) != 0)
        return false;
    if (!FieldEmpty(a.item.serial) && !FieldEmpty(b.item.serial) &&
        !FieldsEqual(a.item.serial, b.item.serial, sizeof a.item.serial))
        return false;
    return true;
}

// Matches entries of `from` to entries of `to` by a key, each at most once,
// in order.
void MatchByKey(const SiteList& from, const SiteList& to, std::vector<int>& match, std::vector<int>& back,
                bool folders, const std::function<std::string(int, const SiteEntry&, bool fromSide)>& key)
{
    // Candidates queue under their key in list order, so among equal keys the earliest entry of
    // `from` gets the earliest acceptable entry of `to`.
    std::unordered_map<std::string, std::deque<int>> waiting;
    for (size_t j = 0; j < to.size(); ++j) {
        // Pairs found by earlier, stronger passes are left alone; match and back are filled in
        // across calls and must stay mirror images of each other.
        if (back[j] >= 0 || (to[j].record.folder != 0) != folders)
            continue;
        const std::string k = key(int(j), to[j], false);
        if (!k.empty())
            waiting[k].push_back(int(j));
    }
    for (size_t i = 0; i < from.size(); ++i) {
        if (match[i] >= 0 || (from[i].record.folder != 0) != folders)
            continue;
        const std::string k = key(int(i), from[i], true);
        if (k.empty())
            continue;
        auto it = waiting.find(k);
        if (it == waiting.end())
            continue;
        for (auto at = it->second.begin(); at != it->second.end(); ++at) {
            const int j = *at;
            // A refused candidate stays in the queue, where a later entry of `from` may still take
            // it.
            if (back[j] >= 0 || !MayBeSameRecorder(from[i].record, to[j].record))
                continue;
            // Erasing invalidates the iterator, so the index was copied beforehand and the loop
            // ends right after the pair is recorded.
            it->second.erase(at);
            match[i] = j;
            back[j] = int(i);
            break;
        }
    }
}

// Whether `node` lies at or below `top` by the parents in `parent`.
bool IsUnder(const std::vector<int>& parent, int node, int top)
{
    // The guard ends the walk after at most one step more than there are entries, so a loop among
    // the parents cannot hang it.
    for (int p = node, guard = 0; p >= 0 && guard <= int(parent.size()); p = parent[p], ++guard) {
        if (p == top)
            return true;
    }
    return false;
}

}  // namespace

bool SameRecordContent(const FILE_NODE& a, const FILE_NODE& b)
{
    // Both sides are made canonical here, so callers may pass records straight from the file or
    // the tree.
    const FILE_NODE ca = Canonical(a), cb = Canonical(b);
    return ContentKey(ca) == ContentKey(cb);
}

SiteList SiteListFromRecords(const std::vector<FILE_NODE>& records)
{
    SiteList list;
    list.reserve(records.size());
    // Maps a folder's node number to its index in the list. Only folders enter it, so a record
    // naming a recorder as its parent goes under the root.
    std::unordered_map<uint32_t, int> folders;
    for (const FILE_NODE& r : records) {
        SiteEntry e;
        e.record = r;
        auto parent = folders.find(r.parentNo);
        e.parent = r.parentNo != 0 && parent != folders.end() ? parent->second : -1;
        list.push_back(e);
        // Registered after its own parent was looked up, so a folder cannot become its own parent
        // and parents have lower indexes than their children. With a duplicate number, emplace
        // keeps the first folder.
        if (r.folder)
            folders.emplace(r.nodeNo, int(list.size() - 1));
    }
    return list;
}

namespace {

// The entries in pre-order: each followed by its sub-tree, siblings in the
// order of the list. Entries no walk reaches (a loop) go under the root.
std::vector<int> PreOrder(const std::vector<int>& parent, const std::vector<bool>& alive)
{
    const int n = int(parent.size());
    // The extra slot at index n collects the children of the root, including entries whose parent
    // is not alive.
    std::vector<std::vector<int>> children(n + 1);
    for (int i = 0; i < n; ++i) {
        if (!alive[i])
            continue;
        const int p = parent[i] >= 0 && alive[parent[i]] ? parent[i] : n;
        children[p].push_back(i);
    }
    std::vector<int> order;
    std::vector<bool> seen(n, false);
    std::function<void(int)> walk = [&](int at) {
        for (int c : children[at]) {
            if (seen[c])
                continue;
            seen[c] = true;
            order.push_back(c);
            walk(c);
        }
    };
    walk(n);
    // Whatever the walk from the root did not reach sits on or below a loop. Starting at the
    // lowest such index lists each entry once, so no live record is dropped.
    for (int i = 0; i < n; ++i) {
        if (alive[i] && !seen[i]) {
            seen[i] = true;
            order.push_back(i);
            walk(i);
        }
    }
    return order;
}

}  // namespace

std::vector<FILE_NODE> NumberedRecords(const SiteList& list)
{
    std::vector<int> parent(list.size());
    // An index outside the list counts as the root; PreOrder uses the values as subscripts.
    for (size_t i = 0; i < list.size(); ++i)
        parent[i] = list[i].parent >= 0 && list[i].parent < int(list.size()) ? list[i].parent : -1;
    const std::vector<int> order = PreOrder(parent, std::vector<bool>(list.size(), true));
    std::vector<uint32_t> number(list.size(), 0);
    std::vector<FILE_NODE> out;
    out.reserve(order.size());
    for (int i : order) {
        // Numbers follow the output order. For a list A, B, C with C under A, the order is A, C, B
        // with numbers 1, 2, 3, and C gets parent number 1.
        number[i] = uint32_t(out.size() + 1);
        FILE_NODE r = list[i].record;
        r.nodeNo = number[i];
        // Pre-order has normally numbered the parent already. In a loop of two entries the first
        // one listed finds its parent still at 0 and so lands under the root, and the second hangs
        // below it.
        r.parentNo = parent[i] >= 0 ? number[parent[i]] : 0;
        out.push_back(r);
    }
    return out;
}

// Parents in both lists must be negative or valid indexes, because they are used as subscripts
// without a check. The result holds one index per entry of `from`, and no entry of `to` is given
// out twice.
std::vector<int> MatchSiteLists(const SiteList& fromIn, const SiteList& toIn)
{
    SiteList from = fromIn, to = toIn;
    for (SiteEntry& e : from)
        e.record = Canonical(e.record);
    for (SiteEntry& e : to)
        e.record = Canonical(e.record);
    std::vector<int> match(from.size(), -1), back(to.size(), -1);

    // Recorders: the same content, then each identity in turn.
    MatchByKey(from, to, match, back, false, [](int, const SiteEntry& e, bool) { return ContentKey(e.record); });
    for (const KeyOf& key : RecorderKeys())
        MatchByKey(from, to, match, back, false, [&key](int, const SiteEntry& e, bool) { return key(e.record); });

    // Folders, parents first, until nothing more is found.
    auto parentKey = [&](const SiteEntry& e, bool fromSide) -> std::string {
        if (e.parent < 0)
            return "r";
        // Both sides are expressed as indexes into `to`. If folder 4 of `from` is matched to 7,
        // its child Lobby gets the key "7/Lobby", the same as a Lobby under 7 in `to`. An
        // unmatched parent gives no key, and the entry waits for a later pass.
        const int p = fromSide ? match[e.parent] : e.parent;
        if (p < 0)
            return std::string();
        return std::to_string(p);
    };
    // A folder matched late in one round gives its sub-folders a usable parent key in the next,
    // hence the repetition. It stops when a round adds nothing, and after eight rounds at most.
    for (int round = 0; round < 8; ++round) {
        const size_t before = size_t(std::count_if(match.begin(), match.end(), [](int m) { return m >= 0; }));
        // The same name under the same folder.
        MatchByKey(from, to, match, back, true, [&](int, const SiteEntry& e, bool fromSide) {
            const std::string p = parentKey(e, fromSide);
            return p.empty() ? std::string() : p + "/" + Text(e.record.name, sizeof e.record.name);
        });
        // A name found once on each side, wherever it moved.
        std::map<std::string, int> fromNames, toNames;
        // Only folders still unmatched are counted, after the pass above has taken its pairs. A
        // name seen twice on either side is ambiguous and is not used.
        for (size_t i = 0; i < from.size(); ++i)
            if (match[i] < 0 && from[i].record.folder)
                ++fromNames[Text(from[i].record.name, sizeof from[i].record.name)];
        for (size_t j = 0; j < to.size(); ++j)
            if (back[j] < 0 && to[j].record.folder)
                ++toNames[Text(to[j].record.name, sizeof to[j].record.name)];
        MatchByKey(from, to, match, back, true, [&](int, const SiteEntry& e, bool fromSide) {
            const std::string name = Text(e.record.name, sizeof e.record.name);
            return (fromSide ? fromNames : toNames)[name] == 1 &&
                           (fromSide ? toNames : fromNames)[name] == 1
                       ? name
                       : std::string();
        });
        // A renamed folder: the one that holds most of its recorders.
        for (size_t i = 0; i < from.size(); ++i) {
            if (match[i] >= 0 || !from[i].record.folder)
                continue;
            // Each matched direct child, recorder or sub-folder, votes for the folder its partner
            // lies in. With two children now in folder 5 and one in folder 2, folder 5 wins.
            std::map<int, int> votes;
            for (size_t c = 0; c < from.size(); ++c) {
                if (from[c].parent != int(i) || match[c] < 0)
                    continue;
                const int p = to[match[c]].parent;
                // Children at the root and folders already paired give no vote.
                if (p >= 0 && back[p] < 0 && to[p].record.folder)
                    ++votes[p];
            }
            int best = -1, most = 0;
            for (const auto& v : votes) {
                // The strict comparison with a map ordered by index settles a tie for the lowest
                // index.
                if (v.second > most) {
                    best = v.first;
                    most = v.second;
                }
            }
            if (best >= 0) {
                match[i] = best;
                back[best] = int(i);
            }
        }
        // The one folder left on each side under the same folder.
        std::map<int, std::vector<int>> fromLeft, toLeft;
        for (size_t i = 0; i < from.size(); ++i) {
            if (match[i] >= 0 || !from[i].record.folder)
                continue;
            const int p = from[i].parent < 0 ? -1 : match[from[i].parent];
            // The group key is the parent's index in `to`, or -1 for the root. Folders whose
            // parent is still unmatched are left out, as -1 would wrongly place them at the root.
            if (from[i].parent < 0 || p >= 0)
                fromLeft[p].push_back(int(i));
        }
        for (size_t j = 0; j < to.size(); ++j)
            if (back[j] < 0 && to[j].record.folder)
                toLeft[to[j].parent].push_back(int(j));
        for (const auto& f : fromLeft) {
            auto t = toLeft.find(f.first);
            // With exactly one left on both sides the pair is taken as a rename; with more there
            // is no telling which became which.
            if (f.second.size() == 1 && t != toLeft.end() && t->second.size() == 1) {
                match[f.second[0]] = t->second[0];
                back[t->second[0]] = f.second[0];
            }
        }
        const size_t after = size_t(std::count_if(match.begin(), match.end(), [](int m) { return m >= 0; }));
        if (after == before)
            break;
    }
    // Recorders without any identity: the same name in the same folder.
    MatchByKey(from, to, match, back, false, [&](int, const SiteEntry& e, bool fromSide) {
        const std::string p = parentKey(e, fromSide);
        return p.empty() ? std::string() : p + "/" + Text(e.record.name, sizeof e.record.name);
    });
    return match;
}

SiteMerge MergeSiteLists(const SiteList& baseIn, const SiteList& oursIn, const SiteList& theirsIn)
{
    SiteList base = baseIn, ours = oursIn, theirs = theirsIn;
    // Canonical form is needed for the bytewise field comparisons below. A parent index past the
    // end is turned into the root, since later steps and MatchSiteLists use it as a subscript.
    for (SiteList* list : {&base, &ours, &theirs}) {
        for (SiteEntry& e : *list) {
            e.record = Canonical(e.record);
            if (e.parent >= int(list->size()))
                e.parent = -1;
        }
    }
    SiteMerge result;
    // SiteMerge gives its two flags no initial value, so they are set before the loops that test
    // them.
    result.oursChanged = false;
    result.differsFromTheirs = false;

    const std::vector<int> baseToTheirs = MatchSiteLists(base, theirs);

    // Ours to the base: each base entry stands for one entry of ours at
    // most; a second claim is a new entry.
    std::vector<int> oursBase(ours.size(), -1), baseOurs(base.size(), -1);
    for (size_t o = 0; o < ours.size(); ++o) {
        const int b = ours[o].base;
        // A base index is accepted only if it is in range, unclaimed and of the same kind, folder
        // or recorder. Otherwise the entry counts as new.
        if (b >= 0 && b < int(base.size()) && baseOurs[b] < 0 && (ours[o].record.folder != 0) == (base[b].record.folder != 0)) {
            oursBase[o] = b;
            baseOurs[b] = int(o);
        }
    }
    // Only for entries with a base entry. Parents are compared as base indexes, so an entry that
    // merely travelled along with its moved folder does not count as moved.
    auto movedByOurs = [&](int o) {
        const int b = oursBase[o];
        const int p = ours[o].parent;
        const int parentBase = p < 0 ? -1 : oursBase[p];
        if (p >= 0 && parentBase < 0)
            return true;  // under a folder of its own making
        return parentBase != base[b].parent;
    };
    auto changedByOurs = [&](int o) {
        return !SameRecordContent(ours[o].record, base[oursBase[o]].record) || movedByOurs(o);
    };
    // A base entry that no entry of ours stands for was deleted by ours.
    for (size_t b = 0; b < base.size() && !result.oursChanged; ++b)
        result.oursChanged = baseOurs[b] < 0;
    // The order of the test matters: changedByOurs reads the base entry and must not run for a new
    // one.
    for (size_t o = 0; o < ours.size() && !result.oursChanged; ++o)
        result.oursChanged = oursBase[o] < 0 || changedByOurs(int(o));

    // The merge starts from theirs.
    const int theirCount = int(theirs.size());
    // These four arrays share one index and grow together. The first theirCount places are theirs
    // in list order; entries added by ours follow. A deleted entry stays in place with alive set
    // to false.
    std::vector<FILE_NODE> record;
    std::vector<int> parent;
    std::vector<bool> alive;
    std::vector<int> fromOurs;
    for (const SiteEntry& e : theirs) {
        record.push_back(e.record);
        parent.push_back(e.parent);
        alive.push_back(true);
        fromOurs.push_back(-1);
    }
    // Leads from an entry of ours to its place in the merge, the reverse of fromOurs. It stays -1
    // for entries that are not in the merge.
    std::vector<int> mergedOf(ours.size(), -1);
    std::vector<bool> parentFromOurs(ours.size(), false);

    // What ours deleted goes from theirs.
    for (size_t b = 0; b < base.size(); ++b) {
        // Ours' deletion wins even if theirs changed the record. Entries below it keep their
        // parent index for now and are moved up near the end.
        if (baseOurs[b] < 0 && baseToTheirs[b] >= 0)
            alive[baseToTheirs[b]] = false;
    }
    // What ours changed is taken field by field; the rest stays theirs.
    std::vector<int> toAdd;
    for (size_t o = 0; o < ours.size(); ++o) {
        const int b = oursBase[o];
        if (b < 0) {
            toAdd.push_back(int(o));
            continue;
        }
        const int t = baseToTheirs[b];
        if (t < 0) {
            // Theirs deleted it: kept only when ours changed it.
            if (changedByOurs(int(o)))
                toAdd.push_back(int(o));
            // Unchanged by ours, so theirs' deletion stands. mergedOf stays -1, which makes
            // entries below it look further up for a folder.
            continue;
        }
        for (const tagField& f : kFields) {
            // If ours renamed a recorder and theirs changed its port 1, only the name is copied
            // and the merged record has both changes. If both changed the name, ours replaces
            // theirs.
            if (!FieldEqual(ours[o].record, base[b].record, f))
                TakeField(record[t], ours[o].record, f);
        }
        mergedOf[o] = t;
        fromOurs[t] = int(o);
        parentFromOurs[o] = movedByOurs(int(o));
    }

    // The nearest folder of ours above an entry that is in the merge.
    auto mergedParentOf = [&](int o) {
        int p = ours[o].parent;
        while (p >= 0 && (mergedOf[p] < 0 || !alive[mergedOf[p]]))
            p = ours[p].parent;
        return p < 0 ? -1 : mergedOf[p];
    };
    // Added entries (ours is in pre-order: parents come first). An entry
    // that is already there is joined, not added twice.
    const std::vector<KeyOf> keys = RecorderKeys();
    std::unordered_map<std::string, std::vector<int>> recorders;
    std::map<std::pair<int, std::string>, std::vector<int>> folders;
    for (size_t m = 0; m < record.size(); ++m) {
        // What remains unclaimed here is what theirs added: a record matched to the base was
        // either claimed by ours or marked as deleted.
        if (!alive[m] || fromOurs[m] >= 0)
            continue;
        if (record[m].folder) {
            folders[{parent[m], Text(record[m].name, sizeof record[m].name)}].push_back(int(m));
            continue;
        }
        for (const KeyOf& key : keys) {
            const std::string k = key(record[m]);
            if (!k.empty())
                recorders[k].push_back(int(m));
        }
    }
    auto unclaimed = [&](const std::vector<int>& candidates, const FILE_NODE& r) {
        for (int m : candidates) {
            // A joined entry is claimed through fromOurs, so two additions of ours cannot collapse
            // into one record.
            if (alive[m] && fromOurs[m] < 0 && MayBeSameRecorder(r, record[m]))
                return m;
        }
        return -1;
    };
    for (int o : toAdd) {
        // Refers into ours, not into the record array, so it stays valid when push_back
        // reallocates that array.
        const FILE_NODE& r = ours[o].record;
        const int where = mergedParentOf(o);
        int same = -1;
        if (r.folder) {
            auto found = folders.find({where, Text(r.name, sizeof r.name)});
            if (found != folders.end())
                same = unclaimed(found->second, r);
        } else {
            for (const KeyOf& key : keys) {
                const std::string k = key(r);
                auto found = k.empty() ? recorders.end() : recorders.find(k);
                // When the candidates under one key are all taken or refused, same is -1 again and
                // the next weaker key is tried.
                if (found != recorders.end() && (same = unclaimed(found->second, r)) >= 0)
                    break;
            }
        }
        if (same >= 0) {
            // There is no common base for a field-by-field choice, so the whole record of ours
            // replaces theirs.
            record[same] = r;
        } else {
            same = int(record.size());
            record.push_back(r);
            parent.push_back(where);
            alive.push_back(true);
            fromOurs.push_back(-1);
        }
        // Set before the next addition is handled, so a recorder inside a new folder finds that
        // folder as its place.
        mergedOf[o] = same;
        fromOurs[same] = o;
        parentFromOurs[o] = true;
    }

    // Where ours moved an entry, ours decides; never into its own sub-tree.
    for (size_t o = 0; o < ours.size(); ++o) {
        const int m = mergedOf[o];
        if (m < 0 || !parentFromOurs[o])
            continue;
        // Looked up afresh, since a folder placed by the loop above may now be nearer than the one
        // found earlier.
        const int want = mergedParentOf(int(o));
        // If theirs moved B into A while ours moved A into B, taking ours would close a loop. The
        // wanted parent B already lies under A, so A keeps its place.
        if (want != m && (want < 0 || !IsUnder(parent, want, m)))
            parent[m] = want;
    }
    // Entries whose folder went move up to the nearest one that stays.
    for (size_t m = 0; m < record.size(); ++m) {
        int p = parent[m];
        // Must follow the moves, which may themselves take an entry out of a deleted folder.
        // Afterwards a live entry's parent is either live or the root.
        while (p >= 0 && !alive[p])
            p = parent[p];
        parent[m] = p;
    }

    const std::vector<int> order = PreOrder(parent, alive);
    // Translates an index of the working arrays into the index in the final list, which has no
    // deleted entries.
    std::vector<int> position(record.size(), -1);
    for (size_t k = 0; k < order.size(); ++k)
        position[order[k]] = int(k);
    result.merged.reserve(order.size());
    for (int m : order) {
        SiteEntry e;
        e.record = record[m];
        e.parent = parent[m] >= 0 ? position[parent[m]] : -1;
        e.base = -1;
        result.merged.push_back(e);
        // Pushed in step with merged, so both lists share one index.
        result.ours.push_back(fromOurs[m]);
    }

    // Both lists are numbered the same way so that parents compare by tree position; raw indexes
    // would differ merely because of list order.
    const std::vector<FILE_NODE> mine = NumberedRecords(result.merged);
    const std::vector<FILE_NODE> theirsNumbered = NumberedRecords(theirs);
    // The count goes first: when it differs, the loop below does not run and theirsNumbered is not
    // read past its end.
    result.differsFromTheirs = int(mine.size()) != theirCount;
    for (size_t k = 0; k < mine.size() && !result.differsFromTheirs; ++k) {
        // Since entries are compared place by place, a changed order of siblings also counts as a
        // difference.
        result.differsFromTheirs = mine[k].parentNo != theirsNumbered[k].parentNo ||
                                   !SameRecordContent(mine[k], theirsNumbered[k]);
    }
    return result;
}
