/* Export and linkage macros shared by every public header of libondrava.
 *
 * ONDRAVA_API marks a name the shared library exports; everything else in the
 * library has hidden visibility. ONDRAVA_BEGIN_DECLS / ONDRAVA_END_DECLS give
 * the declarations C linkage when a C++ translation unit includes a header. */
#ifndef ONDRAVA_EXPORT_H
#define ONDRAVA_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define ONDRAVA_API __attribute__((visibility("default")))
#else
#define ONDRAVA_API
#endif

#ifdef __cplusplus
#define ONDRAVA_BEGIN_DECLS extern "C" {
#define ONDRAVA_END_DECLS }
#else
#define ONDRAVA_BEGIN_DECLS
#define ONDRAVA_END_DECLS
#endif

#endif /* ONDRAVA_EXPORT_H */
