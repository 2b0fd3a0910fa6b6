// The intrusive list (list_*): a header that links elements through a
// list_node_t at a fixed offset in each, so that the list allocates nothing
// an element.  Every operation but list_create and list_init checks the
// header's magic first; its assertion names the unit "parser/parser_bsd",
// as clients match it, at the lines it had there.
// May call: libc only.

// The list's magic check must survive release builds, which define NDEBUG.
#undef NDEBUG
#include <assert.h>
#include <stdio.h>
#include <stdlib.h>

#include "base/base_private.h"
#include "cliparse.h"

/* ------------------------------------------------------------------------
 * Intrusive list
 * ------------------------------------------------------------------------ */

namespace {

// A bad header ends the process through the platform's assertion failure,
// in release builds too: a stray pointer must not corrupt memory further.
[[noreturn]] void list_magic_failed(const char *operation, unsigned line) {
#if defined(__GLIBC__)
    __assert_fail("list->magic == MAGIC_LIST", "parser/parser_bsd", line,
                  operation);
#else
    fprintf(stderr, "parser/parser_bsd:%u: %s: Assertion `%s' failed.\n", line,
            operation, "list->magic == MAGIC_LIST");
    abort();
#endif
}

#define LIST_CHECK(list, operation)                 \
    do {                                            \
        if ((list)->magic != MAGIC_LIST)            \
            list_magic_failed(operation, __LINE__); \
    } while (0)

// Element address of a link, or null.
void *element_of(const list_t *list, const list_node_t *link) {
    if (link == nullptr)
        return nullptr;
    return const_cast<char *>(reinterpret_cast<const char *>(link)) -
           list->offset;
}

const list_node_t *link_of(const list_t *list, const void *element) {
    return reinterpret_cast<const list_node_t *>(
        static_cast<const char *>(element) + list->offset);
}

}  // namespace

list_t *list_create(const char *name, uint32_t offset) {
    list_t *list = static_cast<list_t *>(calloc(1, sizeof(list_t)));
    if (list == nullptr)
        return nullptr;
    list->magic = MAGIC_LIST;
    list->offset = offset;
    list->name = name;
    list->count = 0;
    return list;
}

void list_init(const char *name, uint32_t offset, list_t *list) {
    if (list == nullptr)
        return;
    list->magic = MAGIC_LIST;
    list->offset = offset;
    list->count = 0;
    list->name = name;
}

void list_destroy(list_t *list) {
    LIST_CHECK(list, "list_destroy");
    if (list->count != 0) {
        fprintf(stderr, "list_destroy(): %s: non-empty list.", list->name);
        return;
    }
    free(list);
}

void list_append(list_t *list, list_node_t *link) {
    LIST_CHECK(list, "list_append");
    link->next = nullptr;
    if (list->head == nullptr) {
        link->prev = nullptr;
        list->head = link;
    } else {
        link->prev = list->tail;
        list->tail->next = link;
    }
    list->tail = link;
    list->count++;
}

void list_prepend(list_t *list, list_node_t *link) {
    LIST_CHECK(list, "list_prepend");
    link->prev = nullptr;
    if (list->head == nullptr) {
        link->next = nullptr;
        list->tail = link;
    } else {
        link->next = list->head;
        list->head->prev = link;
    }
    list->head = link;
    list->count++;
}

void list_yank(list_t *list, list_node_t *link) {
    LIST_CHECK(list, "list_yank");
    if (link == nullptr)
        return;
    if (list->head == link)
        list->head = link->next;
    if (list->tail == link)
        list->tail = link->prev;
    if (link->prev != nullptr)
        link->prev->next = link->next;
    if (link->next != nullptr)
        link->next->prev = link->prev;
    link->next = nullptr;
    link->prev = nullptr;
    list->count--;
}

void *list_yank_head(list_t *list) {
    LIST_CHECK(list, "list_yank_head");
    list_node_t *head = list->head;
    if (head == nullptr)
        return nullptr;
    list->head = head->next;
    if (list->head == nullptr)
        list->tail = nullptr;
    else
        list->head->prev = nullptr;
    list->count--;
    return element_of(list, head);
}

void *list_yank_tail(list_t *list) {
    LIST_CHECK(list, "list_yank_tail");
    if (list->head == nullptr)
        return nullptr;
    list_node_t *tail = list->tail;
    list->tail = tail->prev;
    if (list->tail == nullptr)
        list->head = nullptr;
    else
        list->tail->next = nullptr;
    list->count--;
    return element_of(list, tail);
}

void *list_get_head(const list_t *list) {
    LIST_CHECK(list, "list_get_head");
    return element_of(list, list->head);
}

void *list_get_tail(const list_t *list) {
    LIST_CHECK(list, "list_get_tail");
    return element_of(list, list->tail);
}

void *list_get_next(const list_t *list, const void *element) {
    LIST_CHECK(list, "list_get_next");
    if (element == nullptr)
        return nullptr;
    return element_of(list, link_of(list, element)->next);
}

void *list_get_prev(const list_t *list, const void *element) {
    LIST_CHECK(list, "list_get_prev");
    if (element == nullptr)
        return nullptr;
    return element_of(list, link_of(list, element)->prev);
}
