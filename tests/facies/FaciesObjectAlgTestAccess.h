/*
 * Each static function calls one FaciesObjectAlg member, mostly with just the arguments it
 * receives, so that tests can drive single steps of the algorithm. records returns the algorithm's
 * upscaled records by reference, which lets a test replace them before tagging or rebuild
 * intervals from them afterwards. A few wrappers supply an argument themselves, and those are
 * noted where they do.
 */
#pragma once
// Reaches the private members of the object modelling algorithm from the facies tests.
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/facies/FaciesIntervals.h"
#include "celloria/modelling/Cell3Info.h"

struct FaciesObjectAlgTestAccess {
    static Cell3InfoArray& records(FaciesObjectAlg& alg) { return alg.getUpscaled(); }
    static bool tagSurfaces(const FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                            FaciesStatus& status, const FaciesIntervals& intervals, Points3* points, FloatVector& ages,
                            FloatVector& intervalAges, IntVector& ids, IntVector& ageIndices) {
        // tagSurfaces fills points, ages, intervalAges, ids and ageIndices; the ordering tests
        // read them after the call.
        return alg.tagSurfaces(style, helper, status, intervals, points, ages, intervalAges, ids, ageIndices);
    }
    static bool makeSurfaces(FaciesObjectAlg& alg, const FaciesHelper& helper, FaciesStatus& status,
                             const FaciesIntervals& intervals, Points3* points, FloatVector& ages) {
        // The first argument of makeSurfaces is nullptr in this wrapper.
        return alg.makeSurfaces(nullptr, helper, status, intervals, points, ages);
    }
    static bool insertBody(const FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                           FaciesStatus& status, const Index3& anchor, const Index3& stampCell,
                           const Windex3& stampLimit, bool inWells, double azimuth) {
        return alg.insertBody(style, helper, status, anchor, stampCell, stampLimit, inWells, azimuth);
    }
    static bool insertOutside(const FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                              FaciesStatus& status, const FaciesObject* object) {
        return alg.insertObjectOutsideWells(style, helper, status, object);
    }
    static bool insertInWells(FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                              FaciesStatus& status, const FaciesObject* object) {
        return alg.insertObjectsInWells(style, helper, status, object);
    }
    static bool modelOneAdaptive(FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                                 FaciesStatus& status, int& seed, Points3* points, IntVector& levees,
                                 fluvial::AdaptiveChannel& channel, FloatVector& ages, float age) {
        // seed is passed by reference, so the caller sees any change the call makes to it.
        return alg.modelOneAdaptiveChannel(style, helper, status, seed, points, levees, channel, ages, age);
    }
    static bool insertAdaptiveOutside(FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                                      FaciesStatus& status, int& seed, FloatVector& ages) {
        // A fresh, empty FaciesIntervals is passed, so no interval reaches the outside-wells
        // insertion.
        return alg.insertAdaptiveChannelOutsideWells(style, helper, status, seed, FaciesIntervals(), ages);
    }
    static bool insertAdaptiveInWells(FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                                      FaciesStatus& status, int& seed, FaciesIntervals& intervals, FloatVector& ages,
                                      FloatVector& intervalAges, int& bodyId) {
        return alg.insertAdaptiveChannelsInWells(style, helper, status, seed, intervals, ages, intervalAges, bodyId);
    }
    static void estimateAdaptive(const FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                                 FaciesStatus& status, const FaciesIntervals& intervals, int& channels, int& cells) {
        // The records given are the algorithm's own upscaled records, the same array that
        // records() exposes.
        alg.estimateAdaptiveChannel(style, helper, status, alg.getUpscaled(), intervals, channels, cells);
    }
    static bool insertChannelOutside(FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                                     FaciesStatus& status) {
        return alg.insertChannelOutsideWells(style, helper, status);
    }
    static bool insertChannelsInWells(FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper,
                                      FaciesStatus& status) {
        return alg.insertChannelsInWells(style, helper, status);
    }
    static Vertex2 randomStartCell(const FaciesObjectAlg& alg, double direction, double amplitude, double margin) {
        // Passes direction, amplitude and margin straight through and returns the 2D start point.
        return alg.getRandomStartCell(direction, amplitude, margin);
    }
    static bool checkFlowLines(const FaciesObjectAlg& alg, const FaciesBodyStyle* style, const FaciesHelper& helper) {
        return alg.checkFlowLinesLength(style, helper);
    }
};
