// The Gauss-Hermite rule, by the eigenvalues of its Jacobi matrix (Golub &
// Welsch 1969).
#include <Eigen/Dense>
#include <cmath>
#include <numbers>

#include "kelvara/pool.h"

namespace kelvara {

void GaussHermiteRule(int n, std::vector<double>& nodes, std::vector<double>& weights) {
    nodes.clear();
    weights.clear();
    if (n < 1) {
        return;
    }
    Eigen::MatrixXd jacobi = Eigen::MatrixXd::Zero(n, n);
    for (int k = 1; k < n; ++k) {
        const double b = std::sqrt(k / 2.0);
        jacobi(k, k - 1) = b;
        jacobi(k - 1, k) = b;
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(jacobi);
    const double total = std::sqrt(std::numbers::pi);
    for (int k = 0; k < n; ++k) {
        // Symmetric by construction: the middle node of an odd rule is 0.
        const double x = solver.eigenvalues()(k);
        nodes.push_back(std::abs(x) < 1e-14 ? 0.0 : x);
        const double v = solver.eigenvectors()(0, k);
        weights.push_back(total * v * v);
    }
}

}  // namespace kelvara
