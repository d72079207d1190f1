// The forms of the kernels, as each family chooses them.
//
// A kernel has a portable form beside its family's other code, written from
// the fixed-point primitives, and may have fast forms in the family's x86/
// and arm/ folders (AVX2 on x86-64, NEON on AArch64). Every form gives the
// same samples and leaves the same state, bit for bit, for every input; a
// fast form hands any case it was not written for to the portable one.
//
// Each family owns the table of its kernels' forms (its <name>_forms.h) and
// the work memory its fast forms write; nothing here names a family. What is
// common is the processor probe, the registry below (so that the tests and
// benchmarks can switch every family to its portable forms at once) and, in
// forms_check.h, the comparison of a check build.
//
// Built with ONDRAVA_CHECK_KERNELS, every fast call runs the portable form as
// well, on copies of the memory it writes, and aborts with the kernel's name
// when the two disagree. Built with ONDRAVA_FORCE_PORTABLE, only the portable
// forms exist.
#ifndef ONDRAVA_FORMS_H
#define ONDRAVA_FORMS_H

#if defined(ONDRAVA_FORMS_X86)
#define ONDRAVA_FAST_FORM_NAME "avx2"
#elif defined(ONDRAVA_FORMS_NEON)
#define ONDRAVA_FAST_FORM_NAME "neon"
#endif

#if defined(ONDRAVA_FAST_FORM_NAME)
#define ONDRAVA_FAST_FORMS 1
#if defined(ONDRAVA_CHECK_KERNELS)
#define ONDRAVA_CHECKED_FORMS 1
#endif
#endif

// In a family's forms file, the table its calls take where the processor
// runs its fast forms: the check build's comparisons of them, the fast forms
// themselves, or null in a build without them (the _X86 form for a family
// whose only fast forms are the AVX2 ones).
#if defined(ONDRAVA_CHECKED_FORMS)
#define ONDRAVA_FASTEST(fast, checked) (&checked)
#elif defined(ONDRAVA_FAST_FORMS)
#define ONDRAVA_FASTEST(fast, checked) (&fast)
#else
#define ONDRAVA_FASTEST(fast, checked) nullptr
#endif
#if defined(ONDRAVA_FORMS_X86)
#define ONDRAVA_FASTEST_X86(fast, checked) ONDRAVA_FASTEST(fast, checked)
#else
#define ONDRAVA_FASTEST_X86(fast, checked) nullptr
#endif

namespace ondrava::forms {

// True when this build has fast forms and the processor runs them (AVX2 with
// the operating system saving its registers, or any AArch64 core).
bool processor_runs_fast_forms();

// The name of this build's fast forms: "avx2", "neon", or "portable" where
// there are none.
const char *fast_form();

// One family's entry in the registry.
struct Family {
  const char *name = nullptr;
  void *table = nullptr;                           // the family's Kernels<>
  void (*force_portable)(void *, bool) = nullptr;  // switches it
  const char *(*form)(const void *) = nullptr;     // the form its calls run now
  Family *next = nullptr;
};

// Adds a family to the registry; each family's forms file does so at load.
void enrol(Family &f);

// Forces every enrolled family's portable forms (true) or returns each to its
// fastest (false). For the tests and benchmarks: not thread-safe, call it
// between frames.
void force_portable(bool on);

// The first enrolled family (the others follow through `next`).
const Family *families();

template <class Visit>
void for_each_family(Visit visit) {
  for (const Family *f = families(); f != nullptr; f = f->next) visit(f->name, f->form(f->table));
}

// A family's kernels: its calls go through `->`, to the portable table until
// the library's initialisation has chosen, then to the fastest table this
// processor runs. Table is the family's record of function pointers, with
// the form's name in `form`.
template <class Table>
class Kernels {
 public:
  explicit constexpr Kernels(const Table &portable)
      : active_(&portable), portable_(&portable), fastest_(&portable) {}

  const Table *operator->() const { return active_; }
  const Table &portable() const { return *portable_; }
  const Table &fastest() const { return *fastest_; }

  // At load: makes `fast` (the fast forms, or in a check build their
  // comparisons; null where the build has none) the active table where the
  // processor runs it, and enrols the family under `name`.
  bool choose(const char *name, const Table *fast) {
    if (fast != nullptr && processor_runs_fast_forms()) active_ = fastest_ = fast;
    family_.name = name;
    family_.table = this;
    family_.force_portable = [](void *k, bool on) {
      auto &self = *static_cast<Kernels *>(k);
      self.active_ = on ? self.portable_ : self.fastest_;
    };
    family_.form = [](const void *k) { return static_cast<const Kernels *>(k)->active_->form; };
    enrol(family_);
    return true;
  }

 private:
  const Table *active_;
  const Table *portable_;
  const Table *fastest_;
  Family family_{};
};

}  // namespace ondrava::forms

#endif  // ONDRAVA_FORMS_H
