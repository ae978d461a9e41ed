// Preloaded into the application by requests.mjs: appends the path of every request for the
// application's own scheme to the file named by KESTRIN_E2E_REQUEST_LOG, one a line.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

const char* webkit_uri_scheme_request_get_path(WebKitURISchemeRequest* request) {
    static const char* (*real)(WebKitURISchemeRequest*);
    if (!real) real = (const char* (*)(WebKitURISchemeRequest*))dlsym(RTLD_NEXT, "webkit_uri_scheme_request_get_path");
    const char* path = real(request);
    const char* log = getenv("KESTRIN_E2E_REQUEST_LOG");
    if (log && path) {
        FILE* f = fopen(log, "a");
        if (f) {
            fprintf(f, "%s\n", path);
            fclose(f);
        }
    }
    return path;
}
