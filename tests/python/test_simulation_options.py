import pickle

import pytest

from _kelbo.simulation import SimulationMode, SimulationOptions


def fields(o):
    return (o.iterations, o.seed, o.deterministic, o.threads)


def test_default_and_factories():
    assert fields(SimulationOptions()) == (0, 0, False, 0)
    assert fields(SimulationOptions.exact()) == (0, 0, False, 0)
    assert fields(SimulationOptions.mc_random(5000)) == (5000, 0, False, 0)
    assert fields(SimulationOptions.mc_seeded(1000, 2**64 - 1)) == (1000, 2**64 - 1, True, 0)
    assert fields(SimulationOptions.mc_random(-4)) == (-4, 0, False, 0)  # rejected later, not here
    assert fields(SimulationOptions.mc_seeded(iterations=10, seed=3)) == (10, 3, True, 0)


@pytest.mark.parametrize(
    "iterations, deterministic, mode",
    [
        (0, False, SimulationMode.Exact),
        (0, True, SimulationMode.Exact),
        (-5, True, SimulationMode.Exact),
        (1, False, SimulationMode.MonteCarloRandom),
        (1000, True, SimulationMode.MonteCarloSeeded),
    ],
)
def test_effective_mode(iterations, deterministic, mode):
    o = SimulationOptions()
    o.iterations = iterations
    o.deterministic = deterministic
    o.seed = 99
    o.threads = 3
    assert o.effective_mode() == mode
    assert fields(o) == (iterations, 99, deterministic, 3)


def test_factory_modes():
    assert SimulationOptions().effective_mode() == SimulationMode.Exact
    assert SimulationOptions.mc_seeded(1000, 7).effective_mode() == SimulationMode.MonteCarloSeeded


@pytest.mark.parametrize(
    "field, value", [("seed", -1), ("seed", 2**64), ("iterations", 2**31), ("threads", -(2**31) - 1)]
)
def test_out_of_range_fields(field, value):
    with pytest.raises(TypeError):
        setattr(SimulationOptions(), field, value)


def test_simulation_mode_enum():
    assert [SimulationMode(i) for i in range(3)] == [
        SimulationMode.Exact,
        SimulationMode.MonteCarloRandom,
        SimulationMode.MonteCarloSeeded,
    ]
    assert SimulationMode.MonteCarloSeeded.value == 2 and int(SimulationMode.MonteCarloRandom) == 1
    assert SimulationMode.Exact.name == "Exact"
    assert SimulationMode.Exact != SimulationMode.MonteCarloRandom
    assert hash(SimulationMode.Exact) == hash(SimulationMode(0))
    assert pickle.loads(pickle.dumps(SimulationMode.MonteCarloSeeded)) == SimulationMode.MonteCarloSeeded
