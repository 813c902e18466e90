// Another library's header of the same generic name. The consumer puts this directory first on its
// include path: libvarnhold-messages must never pick it up, so including it fails the build.
#error "decoy Communication/ServiceName.h included: reached through a generic include path"
