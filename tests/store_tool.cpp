// A small program over the document store, for tests that need a second process: one that
// is killed in the middle of a save, or one that runs as another user.
//   store_tool load PATH            reads the file; prints "ok" or why not
//   store_tool save PATH [NAME...]  saves a document with these tasks; prints "ok" or why not
//   store_tool loop PATH            saves the two loop documents in turn until killed
//   store_tool lock PATH LOCKS      takes the single-copy lock in the folder LOCKS, prints
//                                   "locked" and holds it until killed; or prints why not

#include "store/disk/instance_lock.h"
#include "store/document_store.h"
#include "tests/support/loop_documents.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: store_tool load|save|loop|lock PATH [NAME...|LOCKS]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    QString error;
    if (std::strcmp(argv[1], "load") == 0) {
        load_data(path, &error);
    } else if (std::strcmp(argv[1], "save") == 0) {
        Document document = empty_document();
        for (int i = 3; i < argc; ++i)
            document.items().push_back(argv[i]);
        save_data(path, document, &error);
    } else if (std::strcmp(argv[1], "loop") == 0) {
        const Document documents[] = {loop_document(0), loop_document(1)};
        for (unsigned long count = 0;; ++count) {
            if (!save_data(path, documents[count % 2], &error))
                break;
            if (count == 0) {
                std::printf("saving\n"); // the test may kill from now on
                std::fflush(stdout);
            }
        }
    } else if (std::strcmp(argv[1], "lock") == 0 && argc == 4) {
        InstanceLock lock(path, QString::fromLocal8Bit(argv[3]));
        if (lock.acquire(&error)) {
            std::printf("locked\n");
            std::fflush(stdout);
            for (;;)
                ::pause();
        }
    } else {
        return 2;
    }
    std::printf("%s\n", error.isEmpty() ? "ok" : qPrintable(error));
    return error.isEmpty() ? 0 : 1;
}
