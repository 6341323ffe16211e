// Fuzz target: the archive loader as a host's project file meets it. The input is a sequence of MFC object
// records of any registered class (properties, code buffers, arrays, steps, masks, surfaces), with class
// and object back-references between them. What loads is stored again as one archive and must load back
// as the same classes and values; then each object goes through what a host does with it (fuzz/Exercise.h).
#include "fuzz/Exercise.h"

#include <set>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet quiet;
    std::vector<shared::Ptr<Storable>> objects;
    fuzz::loadArchive(data, size, [&](CArchive& ar) {
        // A handful of records is enough to reach every back-reference form.
        while (ar.bytesLeft() > 0 && objects.size() < 16) objects.push_back(Storable::load(ar));
    });
    if (objects.empty()) return 0;

    const fuzz::Bytes bytes = fuzz::storeArchive([&](CArchive& ar) {
        for (const shared::Ptr<Storable>& object : objects) ar.WriteObject(object.get());
    });
    std::vector<shared::Ptr<Storable>> back;
    FUZZ_CHECK(fuzz::loadArchive(bytes, [&](CArchive& ar) {
        for (size_t n = 0; n < objects.size(); ++n) back.push_back(Storable::load(ar));
        FUZZ_CHECK(ar.bytesLeft() == 0);
    }));
    for (size_t n = 0; n < objects.size(); ++n) {
        FUZZ_CHECK(bool(back[n]) == bool(objects[n]));
        if (objects[n]) FUZZ_CHECK(back[n]->getClassId() == objects[n]->getClassId());
    }

    // Objects may share parts (a property's code buffer may also be a record of its own), so every object is
    // checked before any is edited, and each is edited once.
    for (size_t n = 0; n < objects.size(); ++n)
        if (objects[n]) fuzz::checkObject(*objects[n], *back[n]);
    std::set<Storable*> edited;
    for (const shared::Ptr<Storable>& object : objects)
        if (object && edited.insert(object.get()).second) fuzz::editObject(*object);
    return 0;
}
