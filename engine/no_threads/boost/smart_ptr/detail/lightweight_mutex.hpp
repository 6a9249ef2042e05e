// Boost's lightweight mutex for a platform without threads (the WebAssembly
// build, whose C++ library has no std::mutex): Boost.Math's caches lock it,
// and with one thread the lock has nothing to do. Found before Boost's own
// header of this name, and only in a build without threads.
#ifndef BOOST_SMART_PTR_DETAIL_LIGHTWEIGHT_MUTEX_HPP_INCLUDED
#define BOOST_SMART_PTR_DETAIL_LIGHTWEIGHT_MUTEX_HPP_INCLUDED

namespace boost::detail {

class lightweight_mutex {
  public:
    class scoped_lock {
      public:
        explicit scoped_lock(lightweight_mutex&) {}
    };
};

}  // namespace boost::detail

#endif
