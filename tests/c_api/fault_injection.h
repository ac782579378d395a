/* Test-only fault injection for the guarded C exports.
 *
 * The library's code marks places with qv::capi::fault_point("site") (src/c_api/
 * fault_point.hpp); in the shipped library those calls do nothing. A test build links the
 * hook behind this header in their place, and an armed site then raises a qv::Fault there,
 * with the usual report on standard error, as a real internal fault would.
 *
 * To cover the fault path of your own export:
 *   1. In the export's guarded body, at the point where a fault should be simulated (after
 *      the secrets are held, before the output is written), call
 *      qv::capi::fault_point("your_export.step"); link qv_fault_points (or anything that
 *      links qv_c_api).
 *   2. Tests against the shared library link `quorvantis_fault_injection` instead of
 *      `quorvantis`: the same objects, plus this hook (and the functions below exported).
 *      Tests of the static internals link the object library `qv_fault_injection`.
 *   3. qv_fault_arm("your_export.step", 0); call the export; expect -2 or NULL, outputs
 *      untouched, and qv_fault_fired() == 1; then call again and expect success.
 *
 * Never link this into a shipped target. */
#ifndef QV_TEST_FAULT_INJECTION_H
#define QV_TEST_FAULT_INJECTION_H

#ifdef __cplusplus
extern "C" {
#endif

#define QV_FAULT_INJECTION_API __attribute__((visibility("default")))

/* Arms one site: it lets `skip` runs pass, faults on the next one, then disarms itself.
 * Arming again replaces the previous site and resets the count of faults raised. */
QV_FAULT_INJECTION_API void qv_fault_arm(const char *site, unsigned long skip);
/* Disarms without faulting. */
QV_FAULT_INJECTION_API void qv_fault_disarm(void);
/* Faults raised since the last arm (0 or 1): lets a test prove its site was reached. */
QV_FAULT_INJECTION_API unsigned long qv_fault_fired(void);

#ifdef __cplusplus
}
#endif

#endif
