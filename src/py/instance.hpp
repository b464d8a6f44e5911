#pragma once
// The instances of the library's Python classes: their layout, the borrows of
// their value, and the conversion of a library object to and from its value.
//
// A payload type T (the native value a Python object holds) gets its Python
// class from a specialisation of `ClassDef<T>`, which names the class and
// lists its members (py/members.hpp, py/slots.hpp); py/type.hpp builds the
// type from it.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "py/convert.hpp"
#include "py/error.hpp"

namespace vuzad::py {

// One row of a class's member table (py/type.hpp).
struct Member;

// Specialised per payload type with:
//   static constexpr const char* name;         the class name
//   static std::vector<Member> members();      the member table
// and, for a class whose objects belong to the thread that made them:
//   static constexpr bool thread_bound = true;
//   static constexpr std::array type_path{...};  the path segments that the
//                                                 unsendable messages name
template <class T>
struct ClassDef;

template <class T>
concept Bound = requires { ClassDef<T>::name; };

template <class T>
constexpr bool thread_bound = false;
template <class T>
    requires(ClassDef<T>::thread_bound)
constexpr bool thread_bound<T> = true;

// "vuzad_core::ctx_py::PyCtx": the path of a thread-bound class.
template <class T>
std::string type_path() {
    static_assert(thread_bound<T>);
    std::string path;
    for (const char* segment : ClassDef<T>::type_path) {
        if (!path.empty()) path += "::";
        path += segment;
    }
    return path;
}

// ---- the instance and its borrow flag ----

template <class T>
struct Instance {
    PyObject ob_base;
    std::int64_t borrow;  // 0 free, n > 0 shared borrows, -1 one exclusive borrow
    std::thread::id owner;
    alignas(T) unsigned char storage[sizeof(T)];

    T& value() noexcept { return *std::launder(reinterpret_cast<T*>(storage)); }
};

// The borrows of an instance's flag. A thread-bound instance is borrowed only
// on its owner thread, after that check, so its flag takes plain loads and
// stores; any other instance can be reached from several threads, and its
// flag changes atomically.
template <bool Atomic>
class SharedBorrow {
public:
    explicit SharedBorrow(std::int64_t& flag) : flag_(&flag) {
        if constexpr (Atomic) {
            std::atomic_ref<std::int64_t> a(flag);
            std::int64_t v = a.load(std::memory_order_relaxed);
            do {
                if (v < 0) raise_runtime_error("Already mutably borrowed");
            } while (!a.compare_exchange_weak(v, v + 1, std::memory_order_acquire, std::memory_order_relaxed));
        } else {
            if (flag < 0) raise_runtime_error("Already mutably borrowed");
            ++flag;
        }
    }
    SharedBorrow(SharedBorrow&& o) noexcept : flag_(std::exchange(o.flag_, nullptr)) {}
    SharedBorrow(const SharedBorrow&) = delete;
    SharedBorrow& operator=(const SharedBorrow&) = delete;
    SharedBorrow& operator=(SharedBorrow&&) = delete;
    ~SharedBorrow() {
        if (!flag_) return;
        if constexpr (Atomic) {
            std::atomic_ref<std::int64_t>(*flag_).fetch_sub(1, std::memory_order_release);
        } else {
            --*flag_;
        }
    }

private:
    std::int64_t* flag_;
};

template <bool Atomic>
class ExclusiveBorrow {
public:
    explicit ExclusiveBorrow(std::int64_t& flag) : flag_(&flag) {
        bool taken;
        if constexpr (Atomic) {
            std::int64_t expected = 0;
            taken = std::atomic_ref<std::int64_t>(flag).compare_exchange_strong(expected, -1, std::memory_order_acquire,
                                                                                std::memory_order_relaxed);
        } else {
            taken = flag == 0;
            if (taken) flag = -1;
        }
        if (!taken) raise_runtime_error("Already borrowed");
    }
    ExclusiveBorrow(ExclusiveBorrow&& o) noexcept : flag_(std::exchange(o.flag_, nullptr)) {}
    ExclusiveBorrow(const ExclusiveBorrow&) = delete;
    ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
    ExclusiveBorrow& operator=(ExclusiveBorrow&&) = delete;
    ~ExclusiveBorrow() {
        if (!flag_) return;
        if constexpr (Atomic) {
            std::atomic_ref<std::int64_t>(*flag_).store(0, std::memory_order_release);
        } else {
            *flag_ = 0;
        }
    }

private:
    std::int64_t* flag_;
};

// The type object of T's class, built on first use (py/type.hpp).
template <class T>
PyTypeObject* type_object();

// The instance behind `o` when it is an object of T's class (after the owner
// check for thread-bound classes), else nullptr.
template <class T>
Instance<T>* instance_or_null(PyObject* o) {
    if (Py_TYPE(o) != type_object<T>()) return nullptr;
    auto* inst = reinterpret_cast<Instance<T>*>(o);
    if constexpr (thread_bound<T>) {
        if (inst->owner != std::this_thread::get_id()) {
            raise_fault(type_path<T>() + " is unsendable, but sent to another thread");
        }
    }
    return inst;
}

template <class T>
Instance<T>* instance_of(PyObject* o) {
    Instance<T>* inst = instance_or_null<T>(o);
    if (inst == nullptr) raise_cannot_convert(o, ClassDef<T>::name);
    return inst;
}

// A borrow of an object's value, held for one call: `Borrow` is the kind of
// hold on its flag and `Value` the access it gives (const for a shared one).
template <class T, template <bool> class Borrow, class Value>
class Borrowed {
public:
    explicit Borrowed(PyObject* o) : Borrowed(instance_of<T>(o)) {}
    Value& get() const noexcept { return inst_->value(); }
    PyObject* object() const noexcept { return &inst_->ob_base; }

private:
    explicit Borrowed(Instance<T>* inst) : inst_(inst), borrow_(inst->borrow) {}
    Instance<T>* inst_;
    Borrow<!thread_bound<T>> borrow_;
};

template <class T>
using Shared = Borrowed<T, SharedBorrow, const T>;
template <class T>
using Exclusive = Borrowed<T, ExclusiveBorrow, T>;

// A new Python object of T's class holding `value`.
template <class T>
Ref make_instance(T value) {
    static_assert(std::is_nothrow_move_constructible_v<T>);
    PyTypeObject* type = type_object<T>();
    static const auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    Ref obj = checked(alloc(type, 0));
    auto* inst = reinterpret_cast<Instance<T>*>(obj.get());
    inst->borrow = 0;
    inst->owner = std::this_thread::get_id();
    new (inst->storage) T(std::move(value));
    return obj;
}

// Library objects convert to and from their payloads: `from` copies the value
// under a shared borrow, `to` wraps a value in a new object.
template <Bound T>
struct Convert<T> {
    static T from(PyObject* o) { return Shared<T>(o).get(); }
    static Ref to(T&& v) { return make_instance<T>(std::move(v)); }
    static Ref to(const T& v) { return make_instance<T>(T(v)); }
};

}  // namespace vuzad::py
