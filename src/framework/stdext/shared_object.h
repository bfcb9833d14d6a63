/*
 * Keeps an object alive for as long as at least one pointer refers to it, with the count stored
 * inside the object. Creating or copying a pointer adds one to the count and destroying or
 * resetting a pointer takes one off; the drop from 1 to 0 deletes the object. Moves and detach
 * pass a reference on without touching the count. Because the pointer finds the count through the
 * object, a raw pointer can be wrapped again at any time and joins the same count.
 */
#pragma once

// Intrusive reference counting: the base of every scriptable and shared object.
// Counts change atomically because worker threads hold references to objects
// that the main thread also holds.

#include "assert.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace stdext {

template<class T> class shared_object_ptr;

class shared_object
{
public:
    // A new object has a count of 0 and is deleted only by a later drop from 1, so one that no
    // pointer ever held is not freed by counting.
    shared_object() noexcept = default;
    // A copy is a new object: it starts without references.
    shared_object(const shared_object&) noexcept {}
    // The count belongs to the object's address, not to its value, so assignment leaves both
    // counts alone.
    shared_object& operator=(const shared_object&) noexcept { return *this; }
    // Virtual because dec_ref deletes through this base class.
    virtual ~shared_object() = default;

    // Relaxed order is enough: whoever adds a reference already has access to the object, so no
    // other write has to become visible here.
    void add_ref() noexcept { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void dec_ref() noexcept
    {
        // The thread that drops the last reference must see every write made
        // through the others before it destroys the object.
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // A snapshot only: another thread may change the count before the caller uses the result.
    int ref_count() const noexcept { return m_refs.load(std::memory_order_relaxed); }

    // Needs an object that some pointer already holds. With a count of 0, as in a constructor, the
    // returned pointer takes it to 1 and its destruction back to 0, which deletes the object.
    shared_object_ptr<shared_object> selfPointer();
    template<class T> shared_object_ptr<T> static_self_cast();
    template<class T> shared_object_ptr<T> dynamic_self_cast();

private:
    std::atomic<int> m_refs{0};
};

template<class T> class shared_object_ptr
{
public:
    typedef T element_type;

    shared_object_ptr() noexcept = default;
    shared_object_ptr(std::nullptr_t) noexcept {}
    // Implicit, so a raw pointer passed where a shared one is expected takes a reference of its
    // own.
    shared_object_ptr(T* p) noexcept : m_px(p)
    {
        if (m_px)
            add_ref(m_px);
    }
    shared_object_ptr(const shared_object_ptr& other) noexcept : shared_object_ptr(other.m_px) {}
    template<class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    shared_object_ptr(const shared_object_ptr<U>& other) noexcept : shared_object_ptr(other.get())
    {
    }
    shared_object_ptr(shared_object_ptr&& other) noexcept : m_px(other.m_px) { other.m_px = nullptr; }
    // The reference changes hands through detach, so the count stays the same and the source ends
    // up null.
    template<class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    shared_object_ptr(shared_object_ptr<U>&& other) noexcept : m_px(other.detach())
    {
    }
    ~shared_object_ptr()
    {
        if (m_px)
            dec_ref(m_px);
    }

    shared_object_ptr& operator=(const shared_object_ptr& other) noexcept
    {
        // Reference the new object before releasing the old one, so that
        // assigning a pointer to itself keeps the object alive.
        T* old = m_px;
        m_px = other.m_px;
        if (m_px)
            add_ref(m_px);
        if (old)
            dec_ref(old);
        return *this;
    }
    shared_object_ptr& operator=(shared_object_ptr&& other) noexcept
    {
        moveAssign(std::move(other));
        return *this;
    }
    // The temporary references p before the old object is released. Assigning the pointer already
    // held takes its count from 1 to 2 and back to 1.
    shared_object_ptr& operator=(T* p) noexcept { return *this = shared_object_ptr(p); }

    void moveAssign(shared_object_ptr&& other) noexcept
    {
        // Without this test a self-move would null the pointer and then release the object it had
        // held.
        if (this == &other)
            return;
        T* old = m_px;
        m_px = other.m_px;
        other.m_px = nullptr;
        if (old)
            dec_ref(old);
    }

    void reset() noexcept
    {
        // The member is cleared before the count drops, so a destructor that reaches this pointer
        // again finds it null.
        T* old = m_px;
        m_px = nullptr;
        if (old)
            dec_ref(old);
    }
    void reset(T* p) noexcept { *this = shared_object_ptr(p); }
    // Drops the reference, unlike the release of std::unique_ptr; detach is the call that hands it
    // over.
    void release() noexcept { reset(); }

    // Gives up ownership without releasing the reference.
    T* detach() noexcept
    {
        T* p = m_px;
        m_px = nullptr;
        return p;
    }

    T* get() const noexcept { return m_px; }
    T& operator*() const noexcept
    {
        T* px = m_px;
        VALIDATE(px != nullptr);
        return *px;
    }
    T* operator->() const noexcept
    {
        T* px = m_px;
        VALIDATE(px != nullptr);
        return px;
    }
    explicit operator bool() const noexcept { return m_px != nullptr; }
    bool operator!() const noexcept { return m_px == nullptr; }
    int use_count() const noexcept { return m_px ? static_cast<const shared_object*>(m_px)->ref_count() : 0; }

    void swap(shared_object_ptr& other) noexcept { std::swap(m_px, other.m_px); }

private:
    // The const_cast lets a pointer to a const type count references too. The static_cast needs T
    // to be complete where this is instantiated.
    static void add_ref(T* p) noexcept { static_cast<shared_object*>(const_cast<std::remove_cv_t<T>*>(p))->add_ref(); }
    static void dec_ref(T* p) noexcept { static_cast<shared_object*>(const_cast<std::remove_cv_t<T>*>(p))->dec_ref(); }

    T* m_px = nullptr;
};

template<class T, class U> bool operator==(const shared_object_ptr<T>& a, const shared_object_ptr<U>& b) noexcept
{
    return a.get() == b.get();
}
template<class T, class U> auto operator<=>(const shared_object_ptr<T>& a, const shared_object_ptr<U>& b) noexcept
{
    // compare_three_way gives a consistent total order even for pointers to unrelated objects,
    // which the built-in operators do not promise.
    return std::compare_three_way{}(a.get(), b.get());
}
template<class T> bool operator==(const shared_object_ptr<T>& a, std::nullptr_t) noexcept
{
    return !a;
}
template<class T> bool operator==(const shared_object_ptr<T>& a, const T* b) noexcept
{
    return a.get() == b;
}

template<class T, class... Args> shared_object_ptr<T> make_shared_object(Args&&... args)
{
    return shared_object_ptr<T>(new T(std::forward<Args>(args)...));
}

template<class T, class U> shared_object_ptr<T> static_pointer_cast(const shared_object_ptr<U>& p) noexcept
{
    return shared_object_ptr<T>(static_cast<T*>(p.get()));
}
template<class T, class U> shared_object_ptr<T> dynamic_pointer_cast(const shared_object_ptr<U>& p) noexcept
{
    // A failed cast gives a null pointer and adds no reference.
    return shared_object_ptr<T>(dynamic_cast<T*>(p.get()));
}

inline shared_object_ptr<shared_object> shared_object::selfPointer()
{
    return shared_object_ptr<shared_object>(this);
}
template<class T> shared_object_ptr<T> shared_object::static_self_cast()
{
    return shared_object_ptr<T>(static_cast<T*>(this));
}
template<class T> shared_object_ptr<T> shared_object::dynamic_self_cast()
{
    return shared_object_ptr<T>(dynamic_cast<T*>(this));
}

} // namespace stdext

// Hashes the address, in line with operator==, so two pointers to one object are the same key.
template<class T> struct std::hash<stdext::shared_object_ptr<T>>
{
    std::size_t operator()(const stdext::shared_object_ptr<T>& p) const noexcept { return std::hash<T*>()(p.get()); }
};
