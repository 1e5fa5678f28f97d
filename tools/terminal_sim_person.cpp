// The simulator's person and template commands: person lists in pages, uploads with a refusal mask,
// one person, delete, fingerprint templates, the online enrolment, and the extended command 0x6C
// (T-records, face templates in packets, verification modes, KVX tables) and the JSON command.
#include "tools/terminal_sim.h"

#include <algorithm>
#include <memory>

namespace stlx::sim {

// Reads five bytes, highest first, so 00 00 00 03 E8 gives 1000. The caller must make sure that
// five bytes are there.
std::uint64_t IdOf(const std::uint8_t *id5)
{
    std::uint64_t id = 0;
    for (int k = 0; k < 5; ++k)
        id = (id << 8) | id5[k];
    return id;
}

// The reverse of IdOf: it fills from the last byte backwards, and bits above the 40th are lost.
void PutId(std::uint8_t *out, std::uint64_t id)
{
    for (int k = 4; k >= 0; --k, id >>= 8)
        out[k] = static_cast<std::uint8_t>(id);
}

namespace {

// Head of a scheduling page: bytes 8 to 12 hold the last id sent, byte 14 the count and byte 15
// the last-page flag; the others stay 0.
constexpr std::size_t kSchedHead = 16;

// Like IdOf but over six bytes; the face commands use the result as the key of the faces map.
std::uint64_t KeyOf(const std::uint8_t *key6)
{
    std::uint64_t key = 0;
    for (int k = 0; k < 6; ++k)
        key = (key << 8) | key6[k];
    return key;
}

// Wraps one answer in the list that handlers return. Result 0 means done; the handlers here use 1
// for a request they refuse.
std::vector<Reply> One(const Terminal &t, const Frame &f, Bytes body, std::uint8_t result = 0)
{
    return {t.Answer(f, std::move(body), result)};
}

// Replaces the person with the same id, or adds it; false when the terminal refuses it.
bool StorePerson(PersonState &p, const std::uint8_t *record)
{
    // The record must have recordSize readable bytes and begins with the five-byte id.
    const std::uint64_t id = IdOf(record);
    // Checked before anything is changed, so a refused upload leaves a person already stored under
    // that id as it was.
    if (p.rejected.count(id))
        return false;
    Bytes r(record, record + p.recordSize);
    // Replacing in place keeps the person's position, so a list download in progress neither skips
    // nor repeats anyone because of it.
    for (auto &existing : p.persons)
        if (IdOf(existing.data()) == id) {
            existing = std::move(r);
            return true;
        }
    p.persons.push_back(std::move(r));
    return true;
}

// Scheduling terminals: persons from an id on, in id order; the head carries the last id sent.
std::vector<Reply> SchedulingPage(Terminal &term, const Frame &f)
{
    auto &p = term.state.people;
    // Sorts a copy, because the plain list command walks the stored order with a cursor that must
    // not be disturbed.
    std::vector<Bytes> sorted = p.persons;
    std::sort(sorted.begin(), sorted.end(), [](const Bytes &a, const Bytes &b) { return IdOf(a.data()) < IdOf(b.data()); });
    // The request is 4, 4, the five-byte start id and, in byte 7, the page limit. The start id
    // itself is included, so the next page has to be asked for from the last id plus one.
    const std::uint64_t from = IdOf(f.body.data() + 2);
    Bytes body(kSchedHead, 0);
    std::size_t n = 0;
    bool more = false;
    for (const auto &r : sorted) {
        if (IdOf(r.data()) < from)
            continue;
        // Tested before adding, so more becomes true only when another matching person really
        // exists. With a limit of 2, three matches give a page of two with flag 0, while exactly
        // two matches give flag 1 at once.
        if (n == f.body[7]) {
            more = true;
            break;
        }
        body.insert(body.end(), r.begin(), r.end());
        // Overwritten for each person, so the head ends up with the last id on the page; on an
        // empty page it stays 0.
        std::copy(r.begin(), r.begin() + 5, body.begin() + 8);
        ++n;
    }
    body[14] = static_cast<std::uint8_t>(n);
    body[15] = more ? 0 : 1;
    return One(term, f, body);
}

// Two request forms are told apart by their exact length: a count byte followed by records, or the
// head 4, 4, record size, count followed by records. Both store through StorePerson but report
// refusals differently.
std::vector<Reply> Upload(Terminal &term, const Frame &f)
{
    auto &p = term.state.people;
    const auto &b = f.body;
    const std::size_t size = p.recordSize;
    // The length must match the count exactly before any record is read, so a cut-off upload
    // stores nothing in this form.
    if (!b.empty() && b.size() == 1 + b[0] * size) {
        std::uint32_t mask = 0;
        // Bit k stands for record k of the request: if only the second of three is refused, the
        // mask is 2 and the body 00 02.
        for (std::size_t k = 0; k < b[0]; ++k)
            if (StorePerson(p, b.data() + 1 + k * size))
                mask |= 1u << k;
        Bytes body(2);
        PutBe(body.data(), mask, 2);
        return One(term, f, body);
    }
    // This form also states the record size, which must equal the terminal's own; otherwise the
    // request is refused as a whole.
    if (b.size() >= 4 && b[0] == 4 && b[1] == 4 && b[2] == size && b.size() == 4 + b[3] * size) {
        Bytes body{4, 4, static_cast<std::uint8_t>(size), b[3]};
        for (std::size_t k = 0; k < b[3]; ++k) {
            const std::uint8_t *r = b.data() + 4 + k * size;
            body.insert(body.end(), r, r + 5);
            // Here each record is answered by its id and a status byte, 0 for stored and 1 for
            // refused, in request order.
            body.push_back(StorePerson(p, r) ? 0 : 1);
        }
        return One(term, f, body);
    }
    return One(term, f, {}, 1);
}

// Downloads in packets: type, answer sub-command, last-packet flag, data.
Bytes Packet(std::uint8_t type, std::uint8_t sub, const Bytes &all, std::size_t &offset, std::size_t chunk)
{
    // Sends at most chunk bytes from offset on: 2500 bytes in chunks of 1024 go out as 1024, 1024
    // and 452.
    const std::size_t n = std::min(chunk, all.size() - std::min(offset, all.size()));
    // The flag is set on the packet that reaches the end, so 2048 bytes in chunks of 1024 take two
    // packets and no empty third one.
    Bytes body{type, sub, static_cast<std::uint8_t>(offset + n >= all.size() ? 1 : 0)};
    body.insert(body.end(), all.begin() + static_cast<long>(offset), all.begin() + static_cast<long>(offset + n));
    // Moves the caller's cursor on, which is how the next request continues without naming a
    // position.
    offset += n;
    return body;
}

// Transfer positions that must outlast a single 0x6C request. They are shared by all requests to
// one terminal, so each kind of transfer can have just one in progress.
struct ExtendedCursor
{
    std::size_t tRecord = 0;
    std::size_t face = 0;
    // Gathers the packets of an upload; the faces map is not touched until the last one has come.
    Bytes faceUpload;
    std::uint8_t faceUploadPacket = 0; // the number the next upload packet must carry
    std::size_t photo = 0;
};

// A page of at most count items from start: T-records by employee and time, or photo entries.
template <class Item, class Keep>
Bytes PageOf(Bytes head, const std::vector<Item> &items, std::size_t start, std::size_t count, Keep keep)
{
    // The count byte doubles as the loop's limit check. The head must therefore not be empty and
    // must arrive with this byte at 0.
    const std::size_t at = head.size() - 1; // the count byte closes the head
    std::size_t seen = 0;
    for (const auto &item : items) {
        const Bytes *bytes = keep(item);
        // An item for which keep returns null does not raise seen, so start counts matching items
        // and not stored ones: start 2 skips the first two matches.
        if (!bytes || seen++ < start)
            continue;
        if (head[at] == count)
            break;
        head.insert(head.end(), bytes->begin(), bytes->end());
        ++head[at];
    }
    return head;
}

// Table commands: sub 1 reads a page, 2 adds, 3 deletes, 4 clears. Extended has already checked
// that the two bytes read first exist.
std::vector<Reply> Kvx(Terminal &term, const Frame &f)
{
    auto &p = term.state.people;
    const auto &b = f.body;
    const std::uint8_t table = b[0], sub = b[1];
    auto &records = p.tables[table];
    if (sub == 1 && b.size() == 7) {
        // Byte 4 is a page number and bytes 5 and 6 the page size, so page 2 of size 10 starts at
        // record 20. A page beyond the end is answered with no records.
        const std::size_t size = GetBe(b.data() + 5, 2), first = b[4] * size;
        Bytes data;
        std::size_t n = 0;
        for (std::size_t k = first; k < records.size() && n < size; ++k, ++n)
            data.insert(data.end(), records[k].begin(), records[k].end());
        Bytes body{table, 9, 0, 0, b[4], 0, 0};
        // The length field covers what follows it: the page byte, the two count bytes and the
        // data. Two records of 8 bytes give 19.
        PutBe(body.data() + 2, static_cast<std::uint32_t>(data.size() + 3), 2);
        PutBe(body.data() + 5, static_cast<std::uint32_t>(n), 2);
        body.insert(body.end(), data.begin(), data.end());
        return One(term, f, body);
    }
    // The length in bytes 2 and 3 counts what comes after it, hence the 4 added for the bytes up
    // to and including the field.
    if ((sub == 2 || sub == 3) && b.size() >= 6 && b.size() == GetBe(b.data() + 2, 2) + 4) {
        // Records start at byte 6; a remainder shorter than one record is ignored.
        for (std::size_t at = 6; at + p.kvxRecordSize <= b.size(); at += p.kvxRecordSize) {
            Bytes r(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + p.kvxRecordSize));
            // Adding does not look for duplicates, while deleting compares whole records and
            // removes each equal one.
            if (sub == 2)
                records.push_back(r);
            else
                records.erase(std::remove(records.begin(), records.end(), r), records.end());
        }
        return One(term, f, {table, static_cast<std::uint8_t>(sub + 8), 0, 0});
    }
    if (sub == 4) {
        records.clear();
        return One(term, f, {table, 12, 0, 0});
    }
    return One(term, f, {table, static_cast<std::uint8_t>(sub + 8)}, 1);
}

// Chooses the command by type, sub-command and exact length. Most branches need the length test
// because they read fixed positions right after it.
std::vector<Reply> Extended(Terminal &term, const Frame &f, ExtendedCursor &cur)
{
    auto &p = term.state.people;
    const auto &b = f.body;
    if (b.size() < 2)
        return One(term, f, {}, 1);
    const std::uint8_t type = b[0], sub = b[1];
    // Sub-commands F0 to FF are handled below; lower ones address the tables.
    if ((sub & 0xF0) != 0xF0)
        return Kvx(term, f);
    // The answer carries the sub-command plus 8, so F1 is answered with F9.
    const std::uint8_t answer = static_cast<std::uint8_t>(sub + 8);
    if (type == 0xC0 && sub == 0xF1 && b.size() == 4) {
        // 1 starts at the first record, 2 at the first new one, and other values continue. New
        // records are the last ones: with 10 stored and 3 new, the cursor starts at 7.
        if (b[2] == 1)
            cur.tRecord = 0;
        else if (b[2] == 2)
            cur.tRecord = p.tRecords.size() - std::min(p.newTRecords, p.tRecords.size());
        Bytes body{type, answer, 0};
        // body[2] is both the count sent and the check against the limit; it moves together with
        // the cursor, so the next request resumes after the last record sent.
        for (; cur.tRecord < p.tRecords.size() && body[2] < b[3]; ++cur.tRecord, ++body[2])
            body.insert(body.end(), p.tRecords[cur.tRecord].begin(), p.tRecords[cur.tRecord].end());
        return One(term, f, body);
    }
    // Two command bytes and an 18-byte record, which goes to the end and therefore joins the new
    // ones.
    if (type == 0xC0 && sub == 0xF2 && b.size() == 20) {
        p.tRecords.push_back(Bytes(b.begin() + 2, b.end()));
        ++p.newTRecords;
        return One(term, f, {type, answer});
    }
    // Query: id in bytes 2 to 6, start and end time in 7 to 14, first match wanted in 15 to 17,
    // limit in 18. As the position comes with the request, no cursor is used.
    if (type == 0xC0 && sub == 0xF6 && b.size() == 19) {
        const std::uint64_t id = IdOf(b.data() + 2);
        const std::uint32_t from = GetBe(b.data() + 7, 4), to = GetBe(b.data() + 11, 4);
        // Both time limits are inclusive, and an id of all ones matches everyone.
        return One(term, f, PageOf(Bytes{type, answer, 0}, p.tRecords, GetBe(b.data() + 15, 3), b[18], [&](const Bytes &r) {
                       const std::uint32_t t = GetBe(r.data() + 5, 4);
                       return (id == 0xFFFFFFFFFFull || IdOf(r.data()) == id) && t >= from && t <= to ? &r : nullptr;
                   }));
    }
    // Lists the first half of each stored pair; the picture bytes in the second half are fetched
    // with F6.
    if (type == 0xC2 && sub == 0xF1 && b.size() == 19) {
        Bytes head{type, answer, 0, 0, 0, 0, 0, 0, 0, 0};
        return One(term, f, PageOf(head, p.throughPhotos, GetBe(b.data() + 15, 3), b[18], [](const std::pair<Bytes, Bytes> &e) {
                       return &e.first;
                   }));
    }
    if (type == 0xC2 && (sub == 0xF3 || sub == 0xF6)) {
        // F6 has one more byte before the id, the start-over flag. The full lengths are thus 12
        // for F3 and 13 for F6.
        const std::size_t at = sub == 0xF3 ? 3 : 4; // the record id
        if (b.size() != at + 9)
            return One(term, f, {type, answer}, 1);
        const Bytes id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + 8));
        const auto it = std::find_if(p.throughPhotos.begin(), p.throughPhotos.end(),
                                     [&](const auto &e) { return std::equal(id.begin(), id.end(), e.first.begin()); });
        if (it == p.throughPhotos.end())
            return One(term, f, {type, answer}, 1);
        if (sub == 0xF3) {
            p.throughPhotos.erase(it);
            return One(term, f, {type, answer});
        }
        // 1 starts the picture from the beginning. The offset is not tied to an id, so a download
        // of another picture must begin with 1.
        if (b[3] == 1)
            cur.photo = 0;
        return One(term, f, Packet(type, answer, it->second, cur.photo, p.facePacket));
    }
    if (type == 0xC1 && sub == 0xF1 && b.size() == 9) {
        const auto face = p.faces.find(KeyOf(b.data() + 2));
        if (face == p.faces.end())
            return One(term, f, {type, answer}, 1);
        // The offset is shared by all faces, so the first request for a face must carry 1 here.
        if (b[8] == 1)
            cur.face = 0;
        return One(term, f, Packet(type, answer, face->second, cur.face, p.facePacket));
    }
    // Key in bytes 2 to 7, first-packet flag in 8, last-packet flag in 9, packet number in 10,
    // data from 11 on. The length test demands at least one data byte.
    if (type == 0xC1 && sub == 0xF2 && b.size() > 11) {
        if (b[8] == 1) {
            cur.faceUpload.clear();
            cur.faceUploadPacket = 0;
        }
        if (b[10] != cur.faceUploadPacket) // packets are numbered from 0 in the order they are sent
            return One(term, f, {type, answer}, 1);
        // Advances only after the number was accepted, so a refused packet leaves the upload as it
        // was and the expected one can still follow.
        ++cur.faceUploadPacket;
        cur.faceUpload.insert(cur.faceUpload.end(), b.begin() + 11, b.end());
        // Stored only with the last packet, so an upload that breaks off leaves the earlier
        // template in place.
        if (b[9] == 1)
            p.faces[KeyOf(b.data() + 2)] = cur.faceUpload;
        return One(term, f, {type, answer});
    }
    if (type == 0xC4 && sub == 0xF1) {
        Bytes body{type, answer, p.verificationVersion};
        body.insert(body.end(), p.verification.begin(), p.verification.end());
        return One(term, f, body);
    }
    if (type == 0xC4 && sub == 0xF2 && b.size() > 3) {
        // Byte 2 is not stored, so reading the modes back still reports the terminal's own
        // verificationVersion.
        p.verification.assign(b.begin() + 3, b.end());
        return One(term, f, {type, answer});
    }
    // Also reached by a known command whose length does not fit.
    return One(term, f, {type, answer}, 1);
}

} // namespace

void RegisterPersonHandlers(Terminal &t)
{
    // Held by shared pointer because the handler is copied for three codes: all copies move the
    // same position, and each terminal registered gets its own.
    auto listCursor = std::make_shared<std::size_t>(0);
    const auto list = [listCursor](Terminal &term, const Frame &f) {
        auto &p = term.state.people;
        // The scheduling form names its start id, so it leaves the list cursor alone.
        if (f.code == 0x72 && f.body.size() == 8 && f.body[0] == 4 && f.body[1] == 4)
            return SchedulingPage(term, f);
        if (f.body.size() != 2)
            return One(term, f, {}, 1);
        if (f.body[0] == 1)
            *listCursor = 0;
        Bytes body{0};
        // With five persons and a limit of 2, successive requests return 2, 2, 1 and then 0
        // persons.
        for (; *listCursor < p.persons.size() && body[0] < f.body[1]; ++*listCursor, ++body[0])
            body.insert(body.end(), p.persons[*listCursor].begin(), p.persons[*listCursor].end());
        return One(term, f, body);
    };
    for (std::uint8_t code : {0x22, 0x42, 0x72})
        t.SetHandler(code, list);
    for (std::uint8_t code : {0x23, 0x43, 0x73})
        t.SetHandler(code, Upload);
    t.SetHandler(0x65, [](Terminal &term, const Frame &f) {
        // The length is tested before IdOf reads the body; a wrong length matches no one and ends
        // in the refusal below.
        for (const auto &r : term.state.people.persons)
            if (f.body.size() == 5 && IdOf(r.data()) == IdOf(f.body.data()))
                return One(term, f, r);
        return One(term, f, {}, 1);
    });
    t.SetHandler(0x4C, [](Terminal &term, const Frame &f) {
        auto &p = term.state.people;
        if (f.body.size() != 6)
            return One(term, f, {}, 1);
        const std::uint64_t id = IdOf(f.body.data());
        // Both lists are counted before and after, which shows whether anything was removed.
        const std::size_t before = p.persons.size() + p.templates.size();
        // The person goes whatever byte 5 says; that byte only chooses the templates, with 255
        // meaning all of this id.
        std::erase_if(p.persons, [id](const Bytes &r) { return IdOf(r.data()) == id; });
        std::erase_if(p.templates,
                      [&](const auto &e) { return e.first.first == id && (f.body[5] == 255 || e.first.second == f.body[5]); });
        // 6: nothing of this employee was stored
        return One(term, f, {}, before == p.persons.size() + p.templates.size() ? 6 : 0);
    });
    t.SetHandler(0x44, [](Terminal &term, const Frame &f) {
        auto &p = term.state.people;
        if (f.body.size() != 6)
            return One(term, f, {}, 1);
        const auto it = p.templates.find({IdOf(f.body.data()), f.body[5]});
        return it == p.templates.end() ? One(term, f, {}, 1) : One(term, f, it->second);
    });
    t.SetHandler(0x45, [](Terminal &term, const Frame &f) {
        // Requires at least one template byte after the id and finger, so an empty template is
        // never stored by this command.
        if (f.body.size() <= 6)
            return One(term, f, {}, 1);
        term.state.people.templates[{IdOf(f.body.data()), f.body[5]}] = Bytes(f.body.begin() + 6, f.body.end());
        return One(term, f, {});
    });
    // Online enrolment: each scan answers at once; the scanned template is stored for the finger.
    t.SetHandler(0x5C, [](Terminal &term, const Frame &f) {
        if (f.body.size() != 7)
            return One(term, f, {}, 1);
        term.state.people.templates[{IdOf(f.body.data()), f.body[5]}] = term.state.people.enrolTemplate;
        return One(term, f, {});
    });
    auto cursor = std::make_shared<ExtendedCursor>();
    t.SetHandler(0x6C, [cursor](Terminal &term, const Frame &f) { return Extended(term, f, *cursor); });
    // The request content is not read beyond its length; the answer is the prepared jsonAnswer
    // behind two fixed bytes.
    t.SetHandler(0x60, [](Terminal &term, const Frame &f) {
        if (f.body.size() < 2)
            return One(term, f, {}, 1);
        Bytes body{0x02, 0x01};
        body.insert(body.end(), term.state.people.jsonAnswer.begin(), term.state.people.jsonAnswer.end());
        return One(term, f, body);
    });
}

} // namespace stlx::sim
